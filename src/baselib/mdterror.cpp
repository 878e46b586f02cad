/*
 * Turns a numeric code and one text into the short code, title and description of a data error.
 * The object stores just those two values; each text is put together when it is asked for, so it
 * follows the language set at that moment. The title is the same for all codes, while the
 * description comes from a table of code ranges. Assign refreshes an existing error from another
 * one.
 */
#include "baselib/mdterror.h"

#include "rtl/sysutils.h"

// The inner error goes to the base class and may be null, which is the default. The parameter is
// stored raw, without being merged into a text here, because the sentence it belongs in depends on
// the language.
EMDataError::EMDataError(int code, const std::string& param, const std::exception* inner)
    : EMException(inner), Code(code), Param(param) {
  // Runs last, when Code and Param already hold their values, so whatever it does sees a complete
  // error.
  AfterConstruction();
}

// Code 337 reads "DT/337"; the number is neither padded nor checked against the table, so a code
// without a description still shows here.
std::string EMDataError::KelCode() const { return "DT/" + rtl::IntToStr(Code); }

std::string EMDataError::KelMessage() const {
  // Both wordings are handed over and one is picked on this call. What went wrong in particular is
  // told by KelDescription alone.
  return ByLanguage("Data management error", "Błąd operacji na danych");
}

namespace {

// The descriptions by code; "%s" stands for the parameter.
const EMCodeText kTexts[] = {
    {301, 322, "Field '%s' type conversion error", "Błąd konwersji typu pola '%s'"},
    {331, 331, "Null DataSet for field", "Pole nie przypisane do obiektu DataSet"},
    {332, 332, "Field name '%s' contains illegal characters",
     "Nazwa pola '%s' zawiera niedozwolone znaki"},
    {333, 333, "Field name '%s' begins with illegal character",
     "Nazwa pola '%s' rozpoczyna się od niedozwolonego znaku"},
    {334, 334, "Field name '%s' already used in this field list",
     "Nazwa pola '%s' już została użyta w tej liście pól"},
    {335, 335, "Field was not added to field list", "Pole nie zostało dodane do listy"},
    {336, 336, "Field index %s out of bounds",
     "Indeks pola %s znajduje się poza zakresem listy pól"},
    {337, 337, "Field with name '%s' was not found", "Nie znaleziono pola o nazwie %s"},
    {338, 338, "Field with internal index %s was not found",
     "Nie znaleziono pola o wewnętrznym indeksie %s"},
    {341, 341, "Data set is not active. Illegal operation",
     "DataSet nie jest aktywny. Operacja niedozwolona w tym stanie"},
    {342, 342, "Data set is active. Illegal operation",
     "DataSet jest aktywny. Operacja niedozwolona w tym stanie"},
    {343, 343, "Data set is empty. Illegal operation",
     "DataSet jest pusty. Operacja niedozwolona w tym stanie"},
    {344, 344, "Data set is read-only. Illegal operation",
     "DataSet przeznaczony tylko do odczytu. Operacja niedozwolona w tym stanie"},
    {345, 345, "Data set is in updating mode. Illegal operation",
     "DataSet jest w trybie aktualizacji. Operacja niedozwolona w tym stanie"},
    {346, 346, "Custom data storage not implemented in class '%s'",
     "Dane użytkownika nie mogą być przechowywane w klasie '%s'"},
    {347, 347, "Events required for sorting not assigned (OnCacheCurrentValue and OnCompareCurrentValue)",
     "Nie przypisano procedur obsługi potrzebnych do sortowania (OnCacheCurrentValue i OnCompareCurrentValue)"},
    {348, 348, "Event required for searching not assigned (OnCompareCurrentValue)",
     "Nie przypisano procedury obsługi potrzebnej do wyszukiwania (OnCompareCurrentValue)"},
    {351, 372, "Parameter '%s' type conversion error", "Błąd konwersji typu parametru '%s'"},
    {381, 381, "Parameter name '%s' contains illegal characters",
     "Nazwa parametru '%s' zawiera niedozwolone znaki"},
    {382, 382, "Parameter name '%s' begins with illegal character",
     "Nazwa parametru '%s' rozpoczyna się od niedozwolonego znaku"},
    {383, 383, "Parameter name '%s' already used in this parameter list",
     "Nazwa parametru '%s' już została użyta w tej liście parametrów"},
    {384, 384, "Parameter was not added to parameter list", "Parametr nie został dodany do listy"},
    {385, 385, "Parameter index %s out of bounds",
     "Indeks parametru %s znajduje się poza zakresem listy parametrów"},
    {386, 386, "Parameter with name '%s' was not found", "Nie znaleziono parametru o nazwie '%s'"},
    {387, 387, "Parameters are not supported", "Parametery nie są obsługiwane"},
    {391, 391, "Database link not established. Illegal operation for this state",
     "Brak połączenia z bazą danych. Operacja niedozwolona w tym stanie"},
    {392, 392, "Already in a database transaction",
     "Trwa transakcja. Nie można otworzyć kolejnej transakcji"},
    {393, 393, "Not in a database transaction",
     "Transakcja nie została rozpoczęta. Nie można zamknąć transakcji"},
    {396, 397, "Database link not assigned or not connected",
     "Połączenie do bazy danych nie zostało przypisane lub nie jest otwarte"},
    {398, 398, "Parameterized update not implemented by used link",
     "Używany link nie implementuje parametryzowanych poleceń"},
    {1301, 1301, "Backup sequence error", "Błąd sekwencji backupu"},
    {1302, 1302, "Backup file unknown format", "Nieznany format pliku backup"},
    {1303, 1303, "No place in backup block for field definitions",
     "Brak miejsca w bloku backupu na definicje pól"},
    {1304, 1304, "No place in backup block for field values",
     "Brak miejsca w bloku backupu na wartości pól"},
    {1305, 1305, "Backup block header error", "Błąd nagłówka bloku backupu"},
    {1306, 1306, "Backup block data error", "Błąd danych bloku backupu"},
    {1307, 1307, "Backup block data unreadable", "Danych bloku backupu nie można odczytać"},
};

}  // namespace

// Looks Code up in the ranges of the table and puts Param where the text has "%s". Code 337 with
// Param "ID" gives "Field with name 'ID' was not found" in English. Code 305 lies between 301 and
// 322 and shares the type conversion text. Code 349 is in no range and gives "". A new code needs
// a row of its own, or a range that covers it.
std::string EMDataError::KelDescription() const { return EMCodeDescription(kTexts, Code, Param); }

// Accepts an error of any EMException class. The base part is taken over first, then the two
// members of this class when the source has them.
void EMDataError::Assign(const EMException* source) {
  EMException::Assign(source);
  // The cast also succeeds for classes derived from EMDataError. For any other source it yields
  // null, and Code and Param keep their old values.
  if (const auto* s = dynamic_cast<const EMDataError*>(source)) {
    Code = s->Code;
    Param = s->Param;
  }
}
