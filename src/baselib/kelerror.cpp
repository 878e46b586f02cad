/*
 * Builds the library's error objects, converts exceptions of other kinds into them and words their
 * texts in English or Polish. Conversion runs through ToEMException, which copies family members
 * and hands other exceptions to the registered translators until one answers. Constructors send
 * their cause down the same path, so an error owns a chain of copies that outlives the objects
 * that were caught. After filling its fields a constructor calls AfterConstruction, which composes
 * Message from the virtual text methods. Copying is Clone followed by Assign, so a subclass with
 * data of its own extends Assign. Language and the translator list are shared program-wide.
 */
#include "baselib/kelerror.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "platform/platform.h"
#include "rtl/sysutils.h"

// Starts at 0, so texts are Polish until the program sets 1. Message is worded once, at
// construction, while titles and descriptions are worded at each call; a later change of Language
// therefore leaves the Message of existing errors as it was.
int EMException::Language = 0;

namespace {

bool IsBlank(const std::string& s) { return rtl::Trim(s).empty(); }

// Yields null for an exception that does not also derive from rtl::TObject, such as a plain
// std::runtime_error.
const rtl::TObject* AsObject(const std::exception& e) { return dynamic_cast<const rtl::TObject*>(&e); }

// Matches by class name along the ancestry, so the classes tested for need not be known to this
// code at compile time.
bool IsKindOf(const std::exception& e, const char* className) {
  return rtl::IsNameOfClassOrAncestor(AsObject(e), className);
}

// Descriptions of the device and system errors by code, a catalogue for
// each class.
const EMCodeText kDdeTexts[] = {
    {301, 301, "DDEML library initialization failed", "Błąd inicjalizacji biblioteki DDEML"},
    {302, 302, "DdeConnect function call failure", "Błąd wywołania funkcji DdeConnect"},
    {303, 303, "Client connected - invalid operation", "Jest połączenie - operacja zabroniona"},
    {304, 304, "Client not connected - invalid operation", "Brak połączenia - operacja zabroniona"},
    {305, 305, "XTYP_REQUEST transaction failure", "Błąd transakcji XTYP_REQUEST"},
    {306, 306, "XTYP_EXECUTE transaction failure", "Błąd transakcji XTYP_EXECUTE"},
    {307, 307, "XTYP_POKE transaction failure", "Błąd transakcji XTYP_POKE"},
    {308, 308, "XTYP_ADVSTART transaction failure", "Błąd transakcji XTYP_ADVSTART"},
    {309, 309, "XTYP_ADVSTOP transaction failure", "Błąd transakcji XTYP_ADVSTOP"},
    {321, 321, "Another server already registered", "Zarejestrowano już wcześniej inny serwer"},
    {322, 322, "DdeNameService function call failure", "Bład wywołania funkcji DdeNameService"},
    {323, 323, "Server registered - invalid operation", "Serwer zarejestrowany - operacja zabroniona"},
    {324, 324, "Server not registered - invalid operation",
     "Serwer nie zarejestrowany - operacja zabroniona"},
    {325, 325, "DdePostAdvise function call failure", "Bład wywołania funkcji DdePostAdvise"},
};

const EMCodeText kPortTexts[] = {
    {401, 401, "Port is open - invalid operation", "Port jest otwarty - operacja zabroniona"},
    {402, 402, "Port is closed - invalid operation", "Port jest zamknięty - operacja zabroniona"},
    {403, 403, "Port opening error", "Błąd otwarcia portu"},
    {404, 404, "Error while retrieving received bytes count",
     "Błąd pobierania liczby odebranych bajtów"},
    {405, 405, "DCB structure modification error", "Błąd podczas modyfikacji struktury DCB"},
    {406, 406, "Timeouts modification error", "Błąd podczas modyfikacji timeoutów"},
    {407, 407, "Buffer lengths modification error", "Błąd podczas modyfikacji długości buforów"},
    {408, 408, "Error while reading received data", "Błąd odczytu przysłanej informacji"},
    {409, 409, "Error while writing data for transition", "Błąd zapisu informacji do wysłania"},
    {410, 410, "Error while clearing input buffer", "Błąd podczas czyszczenia bufora wejściowego"},
    {411, 411, "Error while checking modem status", "Błąd podczas pobierania stanu modemu"},
    {412, 412, "Error while retrieving count of bytes awaiting transmission",
     "Błąd pobierania liczby niewysłanych bajtów"},
};

const EMCodeText kThreadTexts[] = {
    {501, 501, "An error occured while processing", "W trakcie wykonywania operacji wystąpił błąd"},
    {502, 502, "CreateThread function call failure", "Błąd wywołania funkcji CreateThread"},
};

const EMCodeText kFolderDlgTexts[] = {
    {601, 601, "Shell library initialization error", "Błąd inicjalizacji biblioteki shell"},
    {602, 602, "Shell memory interface initialization error",
     "Błąd inicjalizacji interfejsu pamięci shell"},
};

// The library-wide ordered list of translators, the default one registered
// when the list comes to life.
class TExceptionTranslators {
 public:
  TExceptionTranslators();
  void Register(TExceptionTranslator fn) {
    // A null or an already registered function is ignored; registering again does not move a
    // translator to the front.
    if (!fn || std::find(list_.begin(), list_.end(), fn) != list_.end()) return;
    // Front insertion makes the newest translator the first one asked. The default one accepts
    // everything but aborts, so a translator placed behind it would get to see nothing but aborts.
    list_.insert(list_.begin(), fn);
  }
  void Unregister(TExceptionTranslator fn) { std::erase(list_, fn); }
  // Removes the default translator too, and nothing here puts it back: until it is registered
  // again, unclaimed foreign exceptions become plain EMException objects.
  void Clear() { list_.clear(); }
  // A snapshot, so a translator may change the registry while being asked.
  std::vector<TExceptionTranslator> List() const { return list_; }

 private:
  std::vector<TExceptionTranslator> list_;
};

TExceptionTranslators::TExceptionTranslators() { Register(&DefaultExceptionTranslator); }

TExceptionTranslators& Translators() {
  // Built on first use, so code that runs during static initialization in another source file can
  // already register a translator.
  static TExceptionTranslators translators;
  return translators;
}

}  // namespace

std::unique_ptr<EMException> DefaultExceptionTranslator(const std::exception& e) {
  // Null hands the abort back to ToEMException, which builds the plain error and can mark it
  // Aborted. This test must stay ahead of the final line, which would otherwise turn an abort into
  // an ordinary application error.
  if (IsKindOf(e, "EAbort")) return nullptr;
  if (IsKindOf(e, "EDBEditError")) return std::make_unique<EMMaskEditError>();
  if (IsKindOf(e, "ERegistryException"))
    return std::make_unique<EMRegistryError>(ExceptionMessage(e));
  // The catch-all: the class name and message are copied out of `e`, so the result does not depend
  // on its lifetime.
  return std::make_unique<EMClassicException>(&e);
}

std::string ExceptionClassName(const std::exception& e) {
  if (const rtl::TObject* o = AsObject(e)) return o->ClassName();
  // typeid on a reference to a polymorphic class gives the dynamic type, so a std::runtime_error
  // seen as std::exception is still named "std::runtime_error" after demangling.
  const char* mangled = typeid(e).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used, so the result still identifies the class.
  std::string name = status == 0 && readable ? readable : mangled;
  // __cxa_demangle allocates its result with malloc and leaves it to the caller. The text is
  // already copied into `name`, and freeing null after a failure does nothing.
  std::free(readable);
  return name;
}

std::string ExceptionMessage(const std::exception& e) {
  if (const auto* x = dynamic_cast<const rtl::Exception*>(&e)) return x->Message;
  return e.what();
}

// ---- EMException ----

EMException::EMException(const std::exception* inner) {
  // Inner must be set before the derived constructor body runs, because that body only adds its
  // own fields and recomposes Message.
  if (inner) Inner = ToEMException(inner);
  AfterConstruction();
}

// A unique_ptr cannot be copied member by member, so the inner error is duplicated through the
// virtual Copy, which keeps its real class and goes on down the chain.
EMException::EMException(const EMException& other)
    : rtl::Exception(other), Aborted(other.Aborted), Inner(other.Inner ? other.Inner->Copy() : nullptr) {}

std::string EMException::ByLanguage(const std::string& english, const std::string& polish) {
  return Language == 1 ? english : polish;
}

// The first entry whose inclusive range holds the code wins. Code 302 in kDdeTexts gives the
// DdeConnect text, while 310 falls in the gap between 309 and 321 and gives "".
std::string EMCodeDescription(std::span<const EMCodeText> catalogue, int code,
                              const std::string& param) {
  for (const EMCodeText& t : catalogue) {
    if (code < t.first || code > t.last) continue;
    std::string text = EMException::ByLanguage(t.english, t.polish);
    // The first "%s" alone is replaced, and the inserted parameter is not searched again, so a
    // "%s" inside `param` stays as it is.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, param);
    return text;
  }
  return "";
}

// Virtual calls made during construction reach the class whose constructor is running, not a later
// one. The base constructor thus first composes a generic Message, and each subclass must call
// this again once its fields are set. Code 403 of EMPortError in English ends as "[COM/403]
// Communication port error".
void EMException::AfterConstruction() {
  std::string code = GetCode();
  Message = code.empty() ? KelMessage() : "[" + code + "] " + KelMessage();
}

int EMException::KelIcon() const { return 0; }

std::string EMException::KelTitle() const {
  // The title follows the icon kind, so a subclass that overrides KelIcon to return 1 is titled
  // "Warning" without overriding this method.
  switch (KelIcon()) {
    case 1:
    case 3:
      return ByLanguage("Warning", "Uwaga");
    case 2:
      return ByLanguage("Information", "Informacja");
    default:
      return ByLanguage("Error", "Wystąpił błąd");
  }
}

std::string EMException::KelCode() const { return ""; }

std::string EMException::KelMessage() const {
  // Aborted is false while the constructor composes Message, so setting it later changes what this
  // method returns but not the stored Message.
  if (Aborted) return ByLanguage("Operation aborted", "Operacja została przerwana");
  return ByLanguage("Unknown exception", "Nieznany wyjątek");
}

std::string EMException::KelDescription() const { return ""; }

std::unique_ptr<EMException> EMException::Clone() const { return CloneOf(*this); }

// Message is copied as text and not recomposed. When the source is of an unrelated class, the
// target takes over its Message, flag and chain but keeps its own code and other fields.
void EMException::Assign(const EMException* source) {
  if (!source || source == this) return;
  Message = source->Message;
  Aborted = source->Aborted;
  Inner = source->Inner ? source->Inner->Copy() : nullptr;
}

// Clone supplies an object of the right class with no inner error; Assign, also virtual, then
// fills in the data and copies the chain. Since Assign calls Copy on the inner error, the
// recursion ends at the error whose Inner is null.
std::unique_ptr<EMException> EMException::Copy() const {
  std::unique_ptr<EMException> c = Clone();
  c->Assign(this);
  return c;
}

int EMException::GetTopicCount() const {
  int n = 1;
  for (const EMException* e = Inner.get(); e; e = e->Inner.get()) ++n;
  return n;
}

// Walks one Inner link per step. With the chain A, B, C, index 2 moves from A to B to C and
// returns C; index 3 takes one more step and returns null.
const EMException* EMException::GetTopics(int index) const {
  if (index < 0) return nullptr;
  const EMException* e = this;
  for (; e && index > 0; --index) e = e->Inner.get();
  return e;
}

std::unique_ptr<EMException> EMException::ToEMException(const std::exception* e) {
  // Family members bypass the translators, so their class, code and inner chain survive the
  // conversion. A null `e` fails the cast and falls through to the plain error below.
  if (const auto* family = dynamic_cast<const EMException*>(e)) return family->Copy();
  if (e) {
    // Translators are asked in list order, and the first non-null answer ends the search.
    for (TExceptionTranslator fn : Translators().List())
      if (std::unique_ptr<EMException> r = fn(*e)) return r;
  }
  // Built without an inner error, so this call does not lead back into another conversion.
  auto plain = std::make_unique<EMException>();
  if (e) {
    const rtl::TObject* o = AsObject(*e);
    if (o && rtl::SameText(o->ClassName(), "EAbort")) plain->Aborted = true;
    // The constructor has already composed Message, so the foreign text lands on a second line, in
    // English "Unknown exception" followed by the original message.
    plain->Message += "\r\n" + ExceptionMessage(*e);
  }
  return plain;
}

void EMException::RegisterExceptionTranslator(TExceptionTranslator fn) { Translators().Register(fn); }

void EMException::UnregisterExceptionTranslator(TExceptionTranslator fn) {
  Translators().Unregister(fn);
}

void EMException::UnregisterAllExceptionTranslators() { Translators().Clear(); }

// ---- EMWin32LastError ----

EMWin32LastError::EMWin32LastError(int code, const std::string& apiName, const std::exception* inner)
    : EMException(inner), Code(code), ApiName(apiName) {
  AfterConstruction();
}

// Call this straight after the failed function: another system call in between can replace the
// thread's last error number.
void EMWin32LastError::Generate(const std::string& apiName) {
  throw EMWin32LastError(static_cast<int>(platform::env().LastError()), apiName);
}

std::string EMWin32LastError::KelCode() const { return "L/" + rtl::IntToStr(Code); }

std::string EMWin32LastError::KelMessage() const {
  return ByLanguage("Win32 API function call error", "Błąd wywołania funkcji API Win32");
}

std::string EMWin32LastError::KelDescription() const {
  // The cast keeps the bit pattern of a negative code: 5 is shown as 0x00000005 and -2147467259 as
  // 0x80004005.
  std::string d = "Error: 0x" + rtl::IntToHex(static_cast<std::uint32_t>(Code), 8) + "\r\n";
  if (!IsBlank(ApiName)) d += "API Function: " + ApiName + "\r\n";
  return d + "Message: " + platform::env().ErrorText(static_cast<std::uint32_t>(Code));
}

void EMWin32LastError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMWin32LastError*>(source)) {
    Code = s->Code;
    ApiName = s->ApiName;
  }
}

// Raises make(null), or with an API name make(the EMWin32LastError of
// that call) so that the system's error becomes the inner one.
namespace {
// `make` receives the cause, or null, and returns the error to throw by value. The cause is
// obtained by throwing and catching it, because Generate delivers it no other way.
template <class Make>
[[noreturn]] void RaiseWithSystemCause(const std::string& apiName, Make make) {
  // Without an API name there is no system call to blame, so the last error number is not read and
  // the new error has no inner one.
  if (IsBlank(apiName)) throw make(nullptr);
  try {
    EMWin32LastError::Generate(apiName);
  } catch (const EMWin32LastError& cause) {
    // `cause` lives only until this handler is left; the error being made takes a deep copy in its
    // EMException constructor, so no pointer to it remains.
    throw make(&cause);
  }
}
}  // namespace

// ---- EMMaskEditError ----

EMMaskEditError::EMMaskEditError() { AfterConstruction(); }

std::string EMMaskEditError::KelMessage() const {
  return ByLanguage("Text input error", "Błąd wprowadzania tekstu");
}

std::string EMMaskEditError::KelDescription() const {
  return ByLanguage("Text is incompatible with used format",
                    "Wprowadzony tekst jest niezgodny z wymaganym formatem");
}

// ---- EMRegistryError ----

EMRegistryError::EMRegistryError(const std::string& details) : Details(details) { AfterConstruction(); }

std::string EMRegistryError::KelMessage() const {
  return ByLanguage("Registry read or write error", "Błąd zapisu lub odczytu rejestru");
}

std::string EMRegistryError::KelDescription() const {
  // The heading for details appears only when there is something other than blanks to show under
  // it.
  bool more = !IsBlank(Details);
  // std::string is needed around the choice because two string literals cannot be joined with +.
  if (Language == 1) return "Registry operation error.\r\n" + std::string(more ? "More details:\r\n" : "") + Details;
  return std::string("Błąd operacji na rejestrze systemu.\r\n") +
         "Przyczyną może być brak uprawnień do modyfikacji części rejestru " +
         "lub typ danych inny niż aplikacja zakłada podczas odczytu. " +
         "Sprawdź czy zalogowany użytkownik systemu Windows posiada uprawnienia administratora.\r\n" +
         (more ? "Więcej szczegółów:\r\n" : "") + Details;
}

void EMRegistryError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMRegistryError*>(source)) Details = s->Details;
}

// ---- EMClassicException ----

EMClassicException::EMClassicException(const std::exception* source) {
  // Wrapping an error that is already of this class copies its fields instead of recording
  // "EMClassicException" as the source, so the original class name and message are kept.
  if (const auto* classic = dynamic_cast<const EMClassicException*>(source)) {
    Assign(classic);
  } else if (source) {
    SourceClassName = ExceptionClassName(*source);
    SourceMessage = ExceptionMessage(*source);
  }
  // Needed in both cases: KelCode and KelMessage read the source fields, which were still empty
  // when the base constructor composed Message. An EConvertError thus gets a Message starting with
  // "[EConvertError]".
  AfterConstruction();
}

std::string EMClassicException::KelMessage() const {
  return ByLanguage("Application error", "Błąd aplikacji") + "\r\n" + SourceMessage;
}

void EMClassicException::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMClassicException*>(source)) {
    SourceClassName = s->SourceClassName;
    SourceMessage = s->SourceMessage;
  }
}

// ---- EMToolsError ----

EMToolsError::EMToolsError(int code, const std::string& param, const std::exception* inner)
    : EMException(inner), Code(code), Param(param) {
  AfterConstruction();
}

std::string EMToolsError::KelCode() const { return "TOOLS/" + rtl::IntToStr(Code); }

std::string EMToolsError::KelMessage() const {
  return ByLanguage("Basic tools error", "Błąd narzędzi podstawowych");
}

// The base part goes first, then the cast decides whether the source has these fields. A null
// source or one of another class leaves Code and Param untouched; the other subclasses with data
// follow the same pattern.
void EMToolsError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMToolsError*>(source)) {
    Code = s->Code;
    Param = s->Param;
  }
}

// ---- EMDDEError ----

EMDDEError::EMDDEError(bool server, int code, int ddeError, const std::exception* inner)
    : EMException(inner), Server(server), Code(code), DdeError(ddeError) {
  AfterConstruction();
}

std::string EMDDEError::KelCode() const {
  // The DDEML error numbers 0x4000 to 0x4011.
  static const char* const kNames[] = {
      "/ADVACKTIMEOUT",    "/BUSY",          "/DATAACKTIMEOUT",      "/DLL_NOT_INITIALIZED",
      "/DLL_USAGE",        "/EXECACKTIMEOUT", "/INVALIDPARAMETER",   "/LOW_MEMORY",
      "/MEMORY_ERROR",     "/NOTPROCESSED",  "/NO_CONV_ESTABLISHED", "/POKEACKTIMEOUT",
      "/POSTMSG_FAILED",   "/REENTRANCY",    "/SERVER_DIED",         "/SYS_ERROR",
      "/UNADVACKTIMEOUT",  "/UNFOUND_QUEUE_ID"};
  std::string code = (Server ? "DDE/S/" : "DDE/C/") + rtl::IntToStr(Code);
  // The error number becomes an index into the name table: 0x400A gives 10, so a client error 302
  // reads "DDE/C/302/NO_CONV_ESTABLISHED". A number outside the table, such as 0, adds no suffix.
  // The order of the names must therefore match the numbers.
  int i = DdeError - 0x4000;
  if (i >= 0 && i < static_cast<int>(std::size(kNames))) code += kNames[i];
  return code;
}

std::string EMDDEError::KelMessage() const {
  return Server ? ByLanguage("DDE server error", "Błąd serwera DDE")
                : ByLanguage("DDE client error", "Błąd klienta DDE");
}

std::string EMDDEError::KelDescription() const { return EMCodeDescription(kDdeTexts, Code); }

void EMDDEError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMDDEError*>(source)) {
    Server = s->Server;
    Code = s->Code;
    DdeError = s->DdeError;
  }
}

// ---- EMPortError ----

EMPortError::EMPortError(int code, const std::string& port, const std::exception* inner)
    : EMException(inner), Code(code), Port(port) {
  AfterConstruction();
}

// The result has two topics when an API name is given: the port error, then the system error
// behind it. With a blank name it has one.
void EMPortError::Generate(int code, const std::string& port, const std::string& apiName) {
  RaiseWithSystemCause(apiName, [&](const std::exception* cause) { return EMPortError(code, port, cause); });
}

std::string EMPortError::KelCode() const { return "COM/" + rtl::IntToStr(Code); }

std::string EMPortError::KelMessage() const {
  return ByLanguage("Communication port error", "Błąd operacji na porcie komunikacyjnym");
}

std::string EMPortError::KelDescription() const {
  // The port line is left out for a blank name, so the description then starts with the catalogue
  // text.
  std::string d = IsBlank(Port) ? "" : "Port: " + Port + "\r\n";
  return d + EMCodeDescription(kPortTexts, Code);
}

void EMPortError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMPortError*>(source)) {
    Code = s->Code;
    Port = s->Port;
  }
}

// ---- EMThreadError ----

EMThreadError::EMThreadError(int code, const std::exception* inner) : EMException(inner), Code(code) {
  AfterConstruction();
}

void EMThreadError::Generate(int code, const std::string& apiName) {
  RaiseWithSystemCause(apiName, [&](const std::exception* cause) { return EMThreadError(code, cause); });
}

std::string EMThreadError::KelCode() const { return "THR/" + rtl::IntToStr(Code); }

std::string EMThreadError::KelMessage() const {
  return ByLanguage("Operation aborted", "Wykonywanie operacji zostało przerwane");
}

std::string EMThreadError::KelDescription() const { return EMCodeDescription(kThreadTexts, Code); }

// Code is the whole state of this class; a field added to it must be copied here as well, since
// Copy finishes with Assign.
void EMThreadError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMThreadError*>(source)) Code = s->Code;
}

// ---- EMFolderDlgError ----

EMFolderDlgError::EMFolderDlgError(int code, const std::exception* inner)
    : EMException(inner), Code(code) {
  AfterConstruction();
}

std::string EMFolderDlgError::KelCode() const { return "FDLG/" + rtl::IntToStr(Code); }

std::string EMFolderDlgError::KelMessage() const {
  return ByLanguage("Folder dialog error", "Błąd okna wyboru foldera");
}

// A code missing from the catalogue gives an empty description; the number still shows through
// KelCode in Message.
std::string EMFolderDlgError::KelDescription() const {
  return EMCodeDescription(kFolderDlgTexts, Code);
}

void EMFolderDlgError::Assign(const EMException* source) {
  EMException::Assign(source);
  if (const auto* s = dynamic_cast<const EMFolderDlgError*>(source)) Code = s->Code;
}
