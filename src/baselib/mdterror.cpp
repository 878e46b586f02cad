#include "baselib/mdterror.h"

#include "rtl/sysutils.h"

EMDataError::EMDataError(int code, const std::string& param, const std::exception* inner)
    : EMException(inner), Code(code), Param(param) {
  AfterConstruction();
}

std::string EMDataError::KelCode() const { return "DT/" + rtl::IntToStr(Code); }

std::string EMDataError::KelMessage() const {
  return ByLanguage("Data management error", "Błąd operacji na danych");
}

namespace {

// One description: the English and Polish texts around the parameter. A
// text without the parameter has empty tails.
struct DataErrorText {
  int from;
  int to;
  const char* en_head;
  const char* en_tail;
  const char* pl_head;
  const char* pl_tail;
  bool with_param;
};

const DataErrorText kTexts[] = {
    {301, 322, "Field '", "' type conversion error", "Błąd konwersji typu pola '", "'", true},
    {331, 331, "Null DataSet for field", "", "Pole nie przypisane do obiektu DataSet", "", false},
    {332, 332, "Field name '", "' contains illegal characters", "Nazwa pola '", "' zawiera niedozwolone znaki", true},
    {333, 333, "Field name '", "' begins with illegal character", "Nazwa pola '",
     "' rozpoczyna się od niedozwolonego znaku", true},
    {334, 334, "Field name '", "' already used in this field list", "Nazwa pola '",
     "' już została użyta w tej liście pól", true},
    {335, 335, "Field was not added to field list", "", "Pole nie zostało dodane do listy", "", false},
    {336, 336, "Field index ", " out of bounds", "Indeks pola ", " znajduje się poza zakresem listy pól", true},
    {337, 337, "Field with name '", "' was not found", "Nie znaleziono pola o nazwie ", "", true},
    {338, 338, "Field with internal index ", " was not found", "Nie znaleziono pola o wewnętrznym indeksie ", "",
     true},
    {341, 341, "Data set is not active. Illegal operation", "",
     "DataSet nie jest aktywny. Operacja niedozwolona w tym stanie", "", false},
    {342, 342, "Data set is active. Illegal operation", "", "DataSet jest aktywny. Operacja niedozwolona w tym stanie",
     "", false},
    {343, 343, "Data set is empty. Illegal operation", "", "DataSet jest pusty. Operacja niedozwolona w tym stanie", "",
     false},
    {344, 344, "Data set is read-only. Illegal operation", "",
     "DataSet przeznaczony tylko do odczytu. Operacja niedozwolona w tym stanie", "", false},
    {345, 345, "Data set is in updating mode. Illegal operation", "",
     "DataSet jest w trybie aktualizacji. Operacja niedozwolona w tym stanie", "", false},
    {346, 346, "Custom data storage not implemented in class '", "'",
     "Dane użytkownika nie mogą być przechowywane w klasie '", "'", true},
    {347, 347, "Events required for sorting not assigned (OnCacheCurrentValue and OnCompareCurrentValue)", "",
     "Nie przypisano procedur obsługi potrzebnych do sortowania (OnCacheCurrentValue i OnCompareCurrentValue)", "",
     false},
    {348, 348, "Event required for searching not assigned (OnCompareCurrentValue)", "",
     "Nie przypisano procedury obsługi potrzebnej do wyszukiwania (OnCompareCurrentValue)", "", false},
    {351, 372, "Parameter '", "' type conversion error", "Błąd konwersji typu parametru '", "'", true},
    {381, 381, "Parameter name '", "' contains illegal characters", "Nazwa parametru '",
     "' zawiera niedozwolone znaki", true},
    {382, 382, "Parameter name '", "' begins with illegal character", "Nazwa parametru '",
     "' rozpoczyna się od niedozwolonego znaku", true},
    {383, 383, "Parameter name '", "' already used in this parameter list", "Nazwa parametru '",
     "' już została użyta w tej liście parametrów", true},
    {384, 384, "Parameter was not added to parameter list", "", "Parametr nie został dodany do listy", "", false},
    {385, 385, "Parameter index ", " out of bounds", "Indeks parametru ",
     " znajduje się poza zakresem listy parametrów", true},
    {386, 386, "Parameter with name '", "' was not found", "Nie znaleziono parametru o nazwie '", "'", true},
    {387, 387, "Parameters are not supported", "", "Parametery nie są obsługiwane", "", false},
    {391, 391, "Database link not established. Illegal operation for this state", "",
     "Brak połączenia z bazą danych. Operacja niedozwolona w tym stanie", "", false},
    {392, 392, "Already in a database transaction", "", "Trwa transakcja. Nie można otworzyć kolejnej transakcji", "",
     false},
    {393, 393, "Not in a database transaction", "", "Transakcja nie została rozpoczęta. Nie można zamknąć transakcji",
     "", false},
    {396, 397, "Database link not assigned or not connected", "",
     "Połączenie do bazy danych nie zostało przypisane lub nie jest otwarte", "", false},
    {398, 398, "Parameterized update not implemented by used link", "",
     "Używany link nie implementuje parametryzowanych poleceń", "", false},
    {1301, 1301, "Backup sequence error", "", "Błąd sekwencji backupu", "", false},
    {1302, 1302, "Backup file unknown format", "", "Nieznany format pliku backup", "", false},
    {1303, 1303, "No place in backup block for field definitions", "", "Brak miejsca w bloku backupu na definicje pól",
     "", false},
    {1304, 1304, "No place in backup block for field values", "", "Brak miejsca w bloku backupu na wartości pól", "",
     false},
    {1305, 1305, "Backup block header error", "", "Błąd nagłówka bloku backupu", "", false},
    {1306, 1306, "Backup block data error", "", "Błąd danych bloku backupu", "", false},
    {1307, 1307, "Backup block data unreadable", "", "Danych bloku backupu nie można odczytać", "", false},
};

}  // namespace

std::string EMDataError::KelDescription() const {
  for (const DataErrorText& t : kTexts) {
    if (Code < t.from || Code > t.to) continue;
    const bool english = Language == 1;
    std::string s = english ? t.en_head : t.pl_head;
    if (t.with_param) s += Param;
    s += english ? t.en_tail : t.pl_tail;
    return s;
  }
  return "";
}

void EMDataError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMDataError*>(source)) {
    Code = s->Code;
    Param = s->Param;
  }
}
