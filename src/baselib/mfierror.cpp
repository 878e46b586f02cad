#include "baselib/mfierror.h"

#include "baselib/ucstfile.h"
#include "rtl/sysutils.h"

namespace {

bool IsBlank(const std::string& s) { return rtl::Trim(s).empty(); }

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

std::string EMFileError::CodeText(int code) {
  switch (code) {
    case 101:
      return ByLanguage("File is not open. Operation impossible in current state.",
                        "Plik nie jest otwarty. Operacja niemożliwa w tym stanie.");
    case 102:
      return ByLanguage("File is open for reading only. Operation impossible in current state.",
                        "Plik jest otwarty tylko do odczytu. Operacja niemożliwa w tym stanie.");
    case 103:
      return ByLanguage("File is open. Operation impossible in current state.",
                        "Plik jest otwarty. Operacja niemożliwa w tym stanie.");
    case 104:
      return ByLanguage("File opening error.", "Błąd otwarcia pliku.");
    case 105:
      return ByLanguage("File path could not be set.", "Nie można było zmienić ścieżki pliku.");
    case 106:
      return ByLanguage("Read-Only file property could not be changed.",
                        "Nie można było zmienić własności Tylko Do Odczytu");
    case 107:
      return ByLanguage("Random Access file property could not be changed.",
                        "Nie można było zmienić własności Plik Swobodnego Dostępu.");
    case 108:
      return ByLanguage("File pointer could not be set.",
                        "Nie można było przesunąć wskaźnika pliku.");
    case 109:
      return ByLanguage("File write error.", "Błąd zapisu do pliku.");
    case 110:
      return ByLanguage("File write could not be completed.", "Niepełny zapis do pliku.");
    case 111:
      return ByLanguage("File read error.", "Błąd odczytu z pliku.");
    case 112:
      return ByLanguage("File output buffer flush error.",
                        "Błąd czyszczenia bufora wyjściowego pliku.");
    case 113:
      return ByLanguage("End-Of-File could not be set",
                        "Nie można było przesunąć znacznika końca pliku.");
    case 201:
      return ByLanguage("File record encode error", "Błąd kodowania rekordu pliku");
    case 211:
    case 212:
    case 213:
    case 214:
    case 215:
      return ByLanguage("File record decode error", "Błąd dekodowania rekordu pliku");
    case 251:
    case 252:
      return ByLanguage("File record index out of range", "Indeks rekordu pliku poza zakresem");
    case 253:
    case 254:
    case 255:
      return ByLanguage("File record read error", "Błąd odczytu rekordu pliku");
    default:
      return "";
  }
}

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
  if (const auto* s = dynamic_cast<const EMFileError*>(source)) {
    Code = s->Code;
    Type = s->Type;
    Object = s->Object;
    Path = s->Path;
  }
}
