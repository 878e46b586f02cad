#include "baselib/mfierror.h"

#include "baselib/ucstfile.h"
#include "rtl/sysutils.h"

namespace {

// Spaces alone count as blank, so such a text is left out of the description like an empty one.
bool IsBlank(const std::string& s) { return rtl::Trim(s).empty(); }

// The descriptions by code.
const EMCodeText kTexts[] = {
    {101, 101, "File is not open. Operation impossible in current state.",
     "Plik nie jest otwarty. Operacja niemożliwa w tym stanie."},
    {102, 102, "File is open for reading only. Operation impossible in current state.",
     "Plik jest otwarty tylko do odczytu. Operacja niemożliwa w tym stanie."},
    {103, 103, "File is open. Operation impossible in current state.",
     "Plik jest otwarty. Operacja niemożliwa w tym stanie."},
    {104, 104, "File opening error.", "Błąd otwarcia pliku."},
    {105, 105, "File path could not be set.", "Nie można było zmienić ścieżki pliku."},
    {106, 106, "Read-Only file property could not be changed.",
     "Nie można było zmienić własności Tylko Do Odczytu"},
    {107, 107, "Random Access file property could not be changed.",
     "Nie można było zmienić własności Plik Swobodnego Dostępu."},
    {108, 108, "File pointer could not be set.", "Nie można było przesunąć wskaźnika pliku."},
    {109, 109, "File write error.", "Błąd zapisu do pliku."},
    {110, 110, "File write could not be completed.", "Niepełny zapis do pliku."},
    {111, 111, "File read error.", "Błąd odczytu z pliku."},
    {112, 112, "File output buffer flush error.", "Błąd czyszczenia bufora wyjściowego pliku."},
    {113, 113, "End-Of-File could not be set", "Nie można było przesunąć znacznika końca pliku."},
    {114, 114, "File was changed by another program while it was read.",
     "Plik został zmieniony przez inny program w trakcie odczytu."},
    {201, 201, "File record encode error", "Błąd kodowania rekordu pliku"},
    {211, 215, "File record decode error", "Błąd dekodowania rekordu pliku"},
    {251, 252, "File record index out of range", "Indeks rekordu pliku poza zakresem"},
    {253, 255, "File record read error", "Błąd odczytu rekordu pliku"},
};

}  // namespace

EMFileError::EMFileError(const TMCustomFile* file, int code, const std::exception* inner)
    : EMException(inner), Code(code) {
  if (file) {
    Type = file->ClassName();
    Object = file->Name();
    Path = file->GetPath();
  }
  AfterConstruction();
}

// The system error is obtained by letting its own class throw and catching it here. It reads the
// thread's last error, so no system call may come between the failed operation and this one.
void EMFileError::Generate(const TMCustomFile* file, int code, const std::string& apiName) {
  if (IsBlank(apiName)) throw EMFileError(file, code);
  try {
    EMWin32LastError::Generate(apiName);
  } catch (const EMWin32LastError& cause) {
    throw EMFileError(file, code, &cause);
  }
}

std::string EMFileError::KelCode() const { return "F/" + rtl::IntToStr(Code); }

std::string EMFileError::KelMessage() const {
  return ByLanguage("File i/o operation error", "Błąd operacji we/wy na pliku");
}

std::string EMFileError::CodeText(int code) { return EMCodeDescription(kTexts, code); }

// Blank parts leave no line behind. Code 109 with only Path set to "a.log" gives "Path: a.log", a
// line break and "File write error."
std::string EMFileError::KelDescription() const {
  std::string d;
  if (!IsBlank(Type)) d += "Type: " + Type + "\r\n";
  if (!IsBlank(Object)) d += "Object: " + Object + "\r\n";
  if (!IsBlank(Path)) d += "Path: " + Path + "\r\n";
  std::string text = CodeText(Code);
  if (!IsBlank(text)) d += text;
  return d;
}

std::unique_ptr<EMException> EMFileError::Clone() const {
  return std::make_unique<EMFileError>(nullptr, Code);
}

void EMFileError::Assign(const EMException* source) {
  EMException::Assign(source);
  // A source of another class leaves the code and the three texts unchanged.
  if (const auto* s = dynamic_cast<const EMFileError*>(source)) {
    Code = s->Code;
    Type = s->Type;
    Object = s->Object;
    Path = s->Path;
  }
}
