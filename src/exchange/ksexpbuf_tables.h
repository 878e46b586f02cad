// The columns of the reader's tables, kept as field pointers so that a row
// copy does no lookup by name.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/ksexpbuf.h"

class TMDataSet;
class TMField;

// Progress reaches the host at most this often: about once a second while
// reading (0.0000116 day), every 0.00001 day elsewhere.
constexpr std::uint64_t kProgressReadMs = 1002;
constexpr std::uint64_t kProgressMs = 864;

struct KSExpBuf::Columns {
  // Goods, in table order.
  TMField *plu, *koldod, *kod, *cena, *cena_hurt, *cena_noc, *cena_dod, *nazwa, *stawka,
      *stawka_prec, *jedn, *czy_wazony, *precyzja, *wagowo_ilosciowy, *opakowanie, *cena_otwarta,
      *kod_opakowania, *plu_opakowania, *nr_asort, *status, *nr_buf, *plu_rec, *tr_ok, *flag,
      *add_rec, *org_barcode, *org_status, *opis1, *opis2, *PKWiU, *SWW, *TerminW,
      *fd_nr_src_buf, *fd_from_ecr, *fd_tow_z_kontr, *opis3, *opis4, *poziom_cen, *ile_w_kodzie,
      *fd_dod_rabat_tow;
  // DodInfo, Indeks, Asortymenty.
  TMField *di_kod, *di_dodinfo, *index, *as_asno, *as_name;
  // Contractors, in table order.
  TMField *KontrId, *Nazwa, *Skrot, *Ulica, *Kod, *Miasto, *Telefon, *NIP, *KodKarty,
      *TermWaznKarty, *KartaAktywna, *PoziomRabatu, *RabatOdbiorcy, *NrBuf, *IloscPunktow;

  // The goods table the goods fields belong to.
  TMDataSet* towary = nullptr;

  // The current goods row from and into a record; `fresh` for a row just
  // appended. The data set's row interface (TMRowWriter, TMRowReader)
  // decides whether the values go straight to the row or through the fields.
  void PutTow(const KSTowRec& r, int nrBuf, bool fresh) const;
  void GetTow(KSTowRec& r) const;

  // One value of the current goods row, the same way.
  int TowInt(const TMField* f) const;
  void SetTowInt(TMField* f, int v) const;
  std::string TowStr(const TMField* f) const;
};
