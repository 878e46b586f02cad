/*
 * Checks the EMException family and the dialog that presents such errors, with GoogleTest. An
 * error can own the inner error that caused it, and the tests read that chain as topics: topic 0
 * is the error itself, higher numbers are deeper causes. Foreign exceptions enter through
 * ToEMException, which asks the registered translators; TMExceptionDialog then feeds topics to a
 * TFmKelErrorDetails form through a callback. Language, translator list, form-showing function and
 * application exception event are process-wide, so tests that change them restore or clear them
 * before they end. Language 0 gives Polish texts and language 1 English ones.
 */
#include "baselib/kelerror.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "baselib/kelerror_show.h"
#include "platform/platform.h"
#include "rtl/sysutils.h"

namespace {

// Restores the process-wide language after a test.
struct LanguageGuard {
  // The old value is saved in the initializer list, before the body overwrites it. Guards can
  // therefore nest, each giving back what it found.
  explicit LanguageGuard(int language) : saved(EMException::Language) { EMException::Language = language; }
  ~LanguageGuard() { EMException::Language = saved; }
  int saved;
};

// Shows the error form through `fn` for the length of a test, however the
// test ends, then gives back the presentation it replaced.
class ScopedShowForm {
 public:
  // SetShowForm returns the function it replaces, so installing and remembering happen in one
  // step.
  explicit ScopedShowForm(kelerror_detail::ShowFormFn fn)
      : replaced_(kelerror_detail::SetShowForm(fn)) {}
  ~ScopedShowForm() { kelerror_detail::SetShowForm(replaced_); }
  // A copy would run the destructor twice and could put back the replaced function while another
  // guard still relies on its own.
  ScopedShowForm(const ScopedShowForm&) = delete;
  ScopedShowForm& operator=(const ScopedShowForm&) = delete;

 private:
  kelerror_detail::ShowFormFn replaced_;
};

// Errors of the icon kinds no library class uses.
class EInfoForTest : public EMException {
  RTL_CLASS(EInfoForTest, EMException)
 public:
  // AfterConstruction runs in this body because icon_ is set by then and virtual calls reach this
  // class. From a base constructor, KelCode and KelIcon would not resolve to the overrides below.
  explicit EInfoForTest(int icon, const std::exception* inner = nullptr) : EMException(inner), icon_(icon) {
    AfterConstruction();
  }
  // The icon number also decides the title: the message table expects 2 to give "Information" and
  // 3 to give "Warning".
  int KelIcon() const override { return icon_; }
  std::string KelCode() const override { return "T/" + rtl::IntToStr(icon_); }
  std::unique_ptr<EMException> Clone() const override { return CloneOf(*this); }

 private:
  int icon_;
};

// Foreign classes the default translator knows by name.
class EDBEditError : public rtl::Exception {
  RTL_CLASS(EDBEditError, rtl::Exception)
 public:
  using rtl::Exception::Exception;
};
// Has a name of its own but descends from EDBEditError. The tests expect it to become an
// EMMaskEditError too, so the match must also consider ancestors.
class EMyMaskError : public EDBEditError {
  RTL_CLASS(EMyMaskError, EDBEditError)
 public:
  using EDBEditError::EDBEditError;
};
// Its message is expected to end up in the Details field of the resulting EMRegistryError.
class ERegistryException : public rtl::Exception {
  RTL_CLASS(ERegistryException, rtl::Exception)
 public:
  using rtl::Exception::Exception;
};

// An environment whose last system error is fixed.
class LastErrorEnv : public platform::EnvWrapper {
 public:
  // Wraps the default environment and overrides LastError alone, so the tests get a predictable
  // error code without making a real system call fail.
  explicit LastErrorEnv(std::uint32_t code) : EnvWrapper(platform::DefaultEnv()), code_(code) {}
  std::uint32_t LastError() override { return code_; }

 private:
  std::uint32_t code_;
};

// A file error caused by a port error caused by a failed system call.
std::unique_ptr<EMException> ThreeTopics() {
  // Builds the chain from the innermost cause outwards: topic 2 is L/5, topic 1 is COM/403 and
  // topic 0 is THR/501. Both api and port are destroyed on return, so the result is usable only
  // because each error copies the inner one it is given.
  EMWin32LastError api(5, "CreateFileA");
  EMPortError port(403, "COM2", &api);
  return std::make_unique<EMThreadError>(501, &port);
}

TEST(EMException, TopicsWalkTheInnerChainAndCopiesAreIndependent) {
  LanguageGuard pl(0);
  // Held on the heap so that it can be changed and destroyed while port is still in use.
  auto api = std::make_unique<EMWin32LastError>(5, "CreateFileA");
  EMPortError port(403, "COM2", api.get());
  api->ApiName = "changed later";  // the error keeps its own copy
  // From here on, whatever topic 1 reports must come from the copy that port owns.
  api.reset();

  // The count includes the error itself: the port error plus one cause makes 2.
  ASSERT_EQ(port.GetTopicCount(), 2);
  EXPECT_EQ(port.GetTopics(0), &port);
  ASSERT_NE(port.GetTopics(1), nullptr);
  EXPECT_EQ(port.GetTopics(1)->ClassName(), "EMWin32LastError");
  EXPECT_EQ(port.GetTopics(1)->GetCode(), "L/5");
  EXPECT_EQ(static_cast<const EMWin32LastError*>(port.GetTopics(1))->ApiName, "CreateFileA");
  // Valid indexes run from 0 to the count minus 1. Just past either end the answer is a null
  // pointer, not a clamped topic; the clamping tested further down belongs to the dialog.
  EXPECT_EQ(port.GetTopics(2), nullptr);
  EXPECT_EQ(port.GetTopics(-1), nullptr);

  auto three = ThreeTopics();
  ASSERT_EQ(three->GetTopicCount(), 3);
  const char* codes[] = {"THR/501", "COM/403", "L/5"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(three->GetTopics(i)->GetCode(), codes[i]) << i;

  // The source chain is destroyed before the copy is read, so a copy that shared a node with it at
  // any depth would show up here.
  auto copy = EMException::ToEMException(three.get());
  three.reset();
  ASSERT_EQ(copy->GetTopicCount(), 3);
  EXPECT_EQ(copy->ClassName(), "EMThreadError");
  EXPECT_EQ(copy->GetTopics(1)->GetDescription(), "Port: COM2\r\nBłąd otwarcia portu");
  EXPECT_EQ(copy->GetTopics(2)->ClassName(), "EMWin32LastError");
}

TEST(EMException, ToEMExceptionCopiesEveryFamilyMemberWithItsData) {
  LanguageGuard pl(0);
  // Captured by reference in one of the makers, so it has to be declared before them and outlive
  // their calls.
  rtl::EConvertError foreign("bad number");
  std::vector<std::function<std::unique_ptr<EMException>()>> makers = {
      [] { return std::make_unique<EMException>(); },
      [] { return std::make_unique<EMWin32LastError>(2, "ReadFile"); },
      [] { return std::make_unique<EMMaskEditError>(); },
      [] { return std::make_unique<EMRegistryError>("HKLM\\Software"); },
      [&] { return std::make_unique<EMClassicException>(&foreign); },
      [] { return std::make_unique<EMToolsError>(7, "x"); },
      [] { return std::make_unique<EMDDEError>(true, 321, 0x4001); },
      [] { return std::make_unique<EMPortError>(405, "COM1"); },
      [] { return std::make_unique<EMThreadError>(502); },
      [] { return std::make_unique<EMFolderDlgError>(602); },
  };
  for (auto& make : makers) {
    std::unique_ptr<EMException> original = make();
    // Aborted and Inner are set by hand after construction, because copying has to carry these
    // common fields along with the data of the concrete class.
    original->Aborted = true;
    original->Inner = std::make_unique<EMToolsError>(9, "inner");
    std::unique_ptr<EMException> copy = EMException::ToEMException(original.get());
    SCOPED_TRACE(original->ClassName());
    EXPECT_EQ(copy->ClassName(), original->ClassName());
    EXPECT_EQ(copy->Message, original->Message);
    EXPECT_EQ(copy->GetCode(), original->GetCode());
    EXPECT_EQ(copy->GetDescription(), original->GetDescription());
    EXPECT_EQ(copy->GetTitle(), original->GetTitle());
    EXPECT_TRUE(copy->Aborted);
    // The original plus the inner error attached above gives 2 topics; ASSERT stops here
    // otherwise, since the lines below dereference copy->Inner.
    ASSERT_EQ(copy->GetTopicCount(), 2);
    // Different pointers with equal content show a deep copy: each error owns its own inner
    // object.
    EXPECT_NE(copy->Inner.get(), original->Inner.get());
    EXPECT_EQ(copy->Inner->GetCode(), "TOOLS/9");
    // Clone alone has no inner error.
    EXPECT_EQ(original->Clone()->Inner, nullptr);
  }
}

// Assign works on an existing object, whereas ToEMException makes a new one. With a source of the
// same class it takes the class's own fields; with another class it takes the common part alone.
TEST(EMException, AssignCopiesTheDataOfItsOwnClassOnly) {
  LanguageGuard en(1);
  rtl::EConvertError foreign("bad number");
  using Make = std::function<std::unique_ptr<EMException>()>;
  // In each pair the first maker gives an object with empty or zero data and the second one with
  // data that shows in its code or description, so a field that Assign skipped would leave a
  // difference.
  const std::pair<Make, Make> pairs[] = {
      {[] { return std::make_unique<EMWin32LastError>(0, ""); },
       [] { return std::make_unique<EMWin32LastError>(2, "ReadFile"); }},
      {[] { return std::make_unique<EMRegistryError>(""); }, [] { return std::make_unique<EMRegistryError>("key"); }},
      {[] { return std::make_unique<EMClassicException>(); },
       [&] { return std::make_unique<EMClassicException>(&foreign); }},
      {[] { return std::make_unique<EMToolsError>(0, ""); }, [] { return std::make_unique<EMToolsError>(7, "x"); }},
      {[] { return std::make_unique<EMDDEError>(false, 0, 0); },
       [] { return std::make_unique<EMDDEError>(true, 321, 0x4001); }},
      {[] { return std::make_unique<EMPortError>(0, ""); }, [] { return std::make_unique<EMPortError>(405, "COM1"); }},
      {[] { return std::make_unique<EMThreadError>(0); }, [] { return std::make_unique<EMThreadError>(502); }},
      {[] { return std::make_unique<EMFolderDlgError>(0); }, [] { return std::make_unique<EMFolderDlgError>(602); }},
  };
  for (const auto& [blank, full] : pairs) {
    std::unique_ptr<EMException> target = blank(), source = full();
    SCOPED_TRACE(source->ClassName());
    target->Assign(source.get());
    EXPECT_EQ(target->GetCode(), source->GetCode());
    EXPECT_EQ(target->GetDescription(), source->GetDescription());
    EXPECT_EQ(target->Message, source->Message);
    // From another class only the common part is taken.
    std::unique_ptr<EMException> other = blank();
    // The code is derived from the class's own fields, while Message is a stored common string.
    // After assigning a mask error the two therefore part: the code stays as recorded here and
    // Message becomes that of the mask error.
    std::string code = other->GetCode();
    EMMaskEditError mask;
    other->Assign(&mask);
    EXPECT_EQ(other->GetCode(), code);
    EXPECT_EQ(other->Message, mask.Message);
  }
}

TEST(EMException, ToEMExceptionOfForeignErrors) {
  LanguageGuard pl(0);
  rtl::EAbort abort;
  // An EAbort becomes a plain EMException rather than an EMClassicException, with Aborted set to
  // mark it.
  auto aborted = EMException::ToEMException(&abort);
  EXPECT_EQ(aborted->ClassName(), "EMException");
  EXPECT_TRUE(aborted->Aborted);
  // The two texts differ for an aborted error: the stored Message has the general text followed by
  // the foreign message, while KelMessage answers with the abort text.
  EXPECT_EQ(aborted->Message, "Nieznany wyjątek\r\nOperation aborted");
  EXPECT_EQ(aborted->KelMessage(), "Operacja została przerwana");

  // A null source still yields an object, with the general text and no second line, so callers
  // need not test the result for null.
  auto none = EMException::ToEMException(nullptr);
  EXPECT_FALSE(none->Aborted);
  EXPECT_EQ(none->Message, "Nieznany wyjątek");

  try {
    // Raises a real conversion error from the runtime library instead of a constructed one. If
    // nothing is thrown, FAIL ends the test.
    rtl::StrToInt("12a");
    FAIL() << "no conversion error";
  } catch (const rtl::Exception& e) {
    auto classic = EMException::ToEMException(&e);
    EXPECT_EQ(classic->ClassName(), "EMClassicException");
    // A classic error uses the foreign class name as its code. That same name appears in brackets
    // at the front of Message, and the foreign text follows on a second line.
    EXPECT_EQ(classic->GetCode(), "EConvertError");
    EXPECT_EQ(classic->Message, "[EConvertError] Błąd aplikacji\r\n'12a' is not a valid integer value");
    EXPECT_EQ(classic->GetDescription(), "'12a' is not a valid integer value");
    EXPECT_EQ(classic->GetTitle(), "Wystąpił błąd");
  }

  struct Case {
    // The foreign error lives inside the lambda and is gone when convert returns, so the result is
    // checked after its source has been destroyed.
    std::function<std::unique_ptr<EMException>()> convert;
    const char* className;
    const char* code;
    // A null pointer means that the description is not compared; the registry row uses it because
    // its text is long and is covered in another test.
    const char* description;
  };
  const Case cases[] = {
      {[] { EDBEditError e("x"); return EMException::ToEMException(&e); }, "EMMaskEditError", "Mask",
       "Wprowadzony tekst jest niezgodny z wymaganym formatem"},
      {[] { EMyMaskError e("x"); return EMException::ToEMException(&e); }, "EMMaskEditError", "Mask",
       "Wprowadzony tekst jest niezgodny z wymaganym formatem"},
      {[] { ERegistryException e("no key"); return EMException::ToEMException(&e); }, "EMRegistryError",
       "Reg", nullptr},
      {[] { std::runtime_error e("boom"); return EMException::ToEMException(&e); },
       "EMClassicException", "std::runtime_error", "boom"},
  };
  for (const Case& c : cases) {
    auto r = c.convert();
    EXPECT_EQ(r->ClassName(), c.className);
    EXPECT_EQ(r->GetCode(), c.code);
    if (c.description) {
      EXPECT_EQ(r->GetDescription(), c.description);
    }
  }
  // Checked apart from the table because Details is a field of EMRegistryError, out of reach
  // through the base pointer that the table rows return.
  ERegistryException reg("no key");
  auto r = EMException::ToEMException(&reg);
  EXPECT_EQ(static_cast<EMRegistryError*>(r.get())->Details, "no key");
}

// Slot 0 counts calls of ListErrorsAsTools and slot 1 those of ListErrorsAsThreads. They are
// globals because the translators are free functions with no state of their own.
int g_calls[2];
std::unique_ptr<EMException> ListErrorsAsTools(const std::exception& e) {
  // Counted before the type check, so that a call which declines is counted as well.
  ++g_calls[0];
  // Returning null means "not mine" and lets the next translator be asked.
  if (!dynamic_cast<const rtl::EListError*>(&e)) return nullptr;
  return std::make_unique<EMToolsError>(1, "list");
}
std::unique_ptr<EMException> ListErrorsAsThreads(const std::exception& e) {
  ++g_calls[1];
  if (!dynamic_cast<const rtl::EListError*>(&e)) return nullptr;
  return std::make_unique<EMThreadError>(501);
}

TEST(EMException, TranslatorsAreAskedNewestFirst) {
  // The translator list outlives the test, so the destructor empties it and registers the default
  // translator again, even when the test leaves early. Emptying comes first, or leftovers from
  // this test would stay in the list.
  struct Restore {
    ~Restore() {
      EMException::UnregisterAllExceptionTranslators();
      EMException::RegisterExceptionTranslator(&DefaultExceptionTranslator);
    }
  } restore;
  rtl::EListError list("List index out of bounds (3)");
  rtl::EConvertError convert("bad");

  // The Polish texts expected at the end need language 0. No guard is set here, so the test counts
  // on the process-wide value it finds.
  EMException::RegisterExceptionTranslator(&ListErrorsAsTools);
  EMException::RegisterExceptionTranslator(&ListErrorsAsTools);  // kept once
  EMException::RegisterExceptionTranslator(nullptr);             // ignored
  g_calls[0] = g_calls[1] = 0;
  EXPECT_EQ(EMException::ToEMException(&list)->ClassName(), "EMToolsError");
  EXPECT_EQ(EMException::ToEMException(&convert)->ClassName(), "EMClassicException");
  // One call accepted the list error and one declined the conversion error, which makes 2. Had the
  // second registration been kept, the declined error would have been offered twice and the count
  // would be 3.
  EXPECT_EQ(g_calls[0], 2);

  EMException::RegisterExceptionTranslator(&ListErrorsAsThreads);
  g_calls[0] = g_calls[1] = 0;
  EXPECT_EQ(EMException::ToEMException(&list)->ClassName(), "EMThreadError");
  // The newer translator answered first, so the older one was not asked at all: counts 0 and 1.
  EXPECT_EQ(g_calls[0], 0);
  EXPECT_EQ(g_calls[1], 1);

  EMException::UnregisterExceptionTranslator(&ListErrorsAsThreads);
  // With the newest translator removed, the one registered before it answers again.
  EXPECT_EQ(EMException::ToEMException(&list)->ClassName(), "EMToolsError");

  EMException::UnregisterAllExceptionTranslators();
  // Not even the default translator is left, so the conversion error falls back to a plain
  // EMException that keeps the foreign text on its second line.
  auto plain = EMException::ToEMException(&convert);
  EXPECT_EQ(plain->ClassName(), "EMException");
  EXPECT_EQ(plain->Message, "Nieznany wyjątek\r\nbad");
}

// Message, code and title of each class in both languages.
TEST(EMException, MessagesAndTitlesInBothLanguages) {
  struct Case {
    std::function<std::unique_ptr<EMException>()> make;
    // The code joins a class prefix with the error's data. A DDE error adds S for true or C for
    // false, then its number, then the name of the DDEML error if there is one: 321 with 0 gives
    // DDE/S/321, and 302 with 0x400A gives DDE/C/302/NO_CONV_ESTABLISHED.
    const char* code;
    const char* english;
    const char* polish;
    const char* englishTitle;
    const char* polishTitle;
  };
  rtl::EConvertError foreign("bad");
  const Case cases[] = {
      {[] { return std::make_unique<EMException>(); }, "", "Unknown exception", "Nieznany wyjątek", "Error",
       "Wystąpił błąd"},
      {[] { return std::make_unique<EMWin32LastError>(1450, ""); }, "L/1450", "Win32 API function call error",
       "Błąd wywołania funkcji API Win32", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMMaskEditError>(); }, "Mask", "Text input error",
       "Błąd wprowadzania tekstu", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMRegistryError>(""); }, "Reg", "Registry read or write error",
       "Błąd zapisu lub odczytu rejestru", "Warning", "Uwaga"},
      {[&] { return std::make_unique<EMClassicException>(&foreign); }, "EConvertError",
       "Application error\r\nbad", "Błąd aplikacji\r\nbad", "Error", "Wystąpił błąd"},
      {[] { return std::make_unique<EMToolsError>(12, "p"); }, "TOOLS/12", "Basic tools error",
       "Błąd narzędzi podstawowych", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMDDEError>(true, 321, 0); }, "DDE/S/321", "DDE server error",
       "Błąd serwera DDE", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMDDEError>(false, 302, 0x400A); }, "DDE/C/302/NO_CONV_ESTABLISHED",
       "DDE client error", "Błąd klienta DDE", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMPortError>(401, ""); }, "COM/401", "Communication port error",
       "Błąd operacji na porcie komunikacyjnym", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMThreadError>(501); }, "THR/501", "Operation aborted",
       "Wykonywanie operacji zostało przerwane", "Warning", "Uwaga"},
      {[] { return std::make_unique<EMFolderDlgError>(601); }, "FDLG/601", "Folder dialog error",
       "Błąd okna wyboru foldera", "Error", "Wystąpił błąd"},
      {[] { return std::make_unique<EInfoForTest>(2); }, "T/2", "Unknown exception", "Nieznany wyjątek",
       "Information", "Informacja"},
      {[] { return std::make_unique<EInfoForTest>(3); }, "T/3", "Unknown exception", "Nieznany wyjątek",
       "Warning", "Uwaga"},
  };
  for (const Case& c : cases) {
    for (int language : {1, 0}) {
      // The guard must precede make(), because Message is composed during construction in the
      // language valid at that moment.
      LanguageGuard guard(language);
      std::unique_ptr<EMException> e = c.make();
      SCOPED_TRACE(std::string(e->ClassName()) + " language " + std::to_string(language));
      const char* message = language == 1 ? c.english : c.polish;
      EXPECT_EQ(e->GetCode(), c.code);
      EXPECT_EQ(e->KelMessage(), message);
      // A non-empty code goes in front in brackets, as in "[COM/401] Communication port error".
      // With an empty code, as for plain EMException, the brackets are left out too.
      EXPECT_EQ(e->Message, *c.code ? "[" + std::string(c.code) + "] " + message : std::string(message));
      EXPECT_EQ(e->GetTitle(), language == 1 ? c.englishTitle : c.polishTitle);
    }
  }
  // Texts are chosen when read: the title follows the language, the
  // composed message keeps the language of its construction.
  LanguageGuard pl(0);
  EMPortError port(401, "");
  // Set directly so that the language changes during the life of port; the guard above still
  // restores the earlier value at the end.
  EMException::Language = 1;
  EXPECT_EQ(port.GetTitle(), "Warning");
  EXPECT_EQ(port.Message, "[COM/401] Błąd operacji na porcie komunikacyjnym");
}

// Descriptions of the device and system errors by code: the first and last
// code of each class and of each run of codes, and the codes around them.
TEST(EMException, DescriptionsByCodeInBothLanguages) {
  struct Row {
    int code;
    const char* english;  // "" where no class has a description
    const char* polish;
  };
  const Row rows[] = {
      {300, "", ""},
      {301, "DDEML library initialization failed", "Błąd inicjalizacji biblioteki DDEML"},
      {309, "XTYP_ADVSTOP transaction failure", "Błąd transakcji XTYP_ADVSTOP"},
      {310, "", ""},
      {320, "", ""},
      {321, "Another server already registered", "Zarejestrowano już wcześniej inny serwer"},
      {325, "DdePostAdvise function call failure", "Bład wywołania funkcji DdePostAdvise"},
      {326, "", ""},
      {400, "", ""},
      {401, "Port is open - invalid operation", "Port jest otwarty - operacja zabroniona"},
      {412, "Error while retrieving count of bytes awaiting transmission",
       "Błąd pobierania liczby niewysłanych bajtów"},
      {413, "", ""},
      {500, "", ""},
      {501, "An error occured while processing", "W trakcie wykonywania operacji wystąpił błąd"},
      {502, "CreateThread function call failure", "Błąd wywołania funkcji CreateThread"},
      {503, "", ""},
      {600, "", ""},
      {601, "Shell library initialization error", "Błąd inicjalizacji biblioteki shell"},
      {602, "Shell memory interface initialization error", "Błąd inicjalizacji interfejsu pamięci shell"},
      {603, "", ""},
      {0, "", ""},
  };
  // Each class answers the codes of its own range only.
  std::function<std::unique_ptr<EMException>(int)> classes[] = {
      [](int code) { return std::make_unique<EMDDEError>(false, code, 0); },
      [](int code) { return std::make_unique<EMPortError>(code, ""); },
      [](int code) { return std::make_unique<EMThreadError>(code); },
      [](int code) { return std::make_unique<EMFolderDlgError>(code); },
  };
  // The hundreds digit picks the class by its position in classes, so the order of that array
  // matters: 301 gives 0 (DDE), 412 gives 1 (port), 501 gives 2 (thread) and 602 gives 3 (folder
  // dialog). Code 0 gives -3, which matches no class, so an empty text is expected from all four.
  auto classOf = [](int code) { return code / 100 - 3; };
  for (const Row& row : rows) {
    for (int language : {1, 0}) {
      LanguageGuard guard(language);
      for (int k = 0; k < 4; ++k) {
        // For the three classes that do not own the code, an empty description is expected, so a
        // class that answered for a neighbour's range would fail here.
        std::string expected = k == classOf(row.code) ? (language == 1 ? row.english : row.polish) : "";
        EXPECT_EQ(classes[k](row.code)->GetDescription(), expected) << row.code << " class " << k;
      }
    }
  }
}

TEST(EMException, DescriptionsWithData) {
  struct Case {
    std::function<std::unique_ptr<EMException>()> make;
    int language;
    std::string description;
  };
  // The system's wording depends on the platform and its settings, so the expected strings are
  // built from the same source instead of being written out.
  const std::string text5 = platform::env().ErrorText(5);
  // A name or port made of blanks counts as missing: its line is dropped entirely, as the rows
  // with "  " and " " show. The registry rows likewise drop the details heading when the key is
  // empty.
  const Case cases[] = {
      {[] { return std::make_unique<EMWin32LastError>(5, "CreateFileA"); }, 1,
       "Error: 0x00000005\r\nAPI Function: CreateFileA\r\nMessage: " + text5},
      {[] { return std::make_unique<EMWin32LastError>(5, "  "); }, 0, "Error: 0x00000005\r\nMessage: " + text5},
      {[] { return std::make_unique<EMPortError>(403, "COM4"); }, 1, "Port: COM4\r\nPort opening error"},
      {[] { return std::make_unique<EMPortError>(403, " "); }, 1, "Port opening error"},
      {[] { return std::make_unique<EMRegistryError>(""); }, 1, "Registry operation error.\r\n"},
      {[] { return std::make_unique<EMRegistryError>("key"); }, 1,
       "Registry operation error.\r\nMore details:\r\nkey"},
      {[] { return std::make_unique<EMRegistryError>("key"); }, 0,
       "Błąd operacji na rejestrze systemu.\r\nPrzyczyną może być brak uprawnień do modyfikacji części "
       "rejestru lub typ danych inny niż aplikacja zakłada podczas odczytu. Sprawdź czy zalogowany "
       "użytkownik systemu Windows posiada uprawnienia administratora.\r\nWięcej szczegółów:\r\nkey"},
      {[] { return std::make_unique<EMMaskEditError>(); }, 1, "Text is incompatible with used format"},
      {[] { return std::make_unique<EMToolsError>(3, "p"); }, 1, ""},
  };
  for (const Case& c : cases) {
    LanguageGuard guard(c.language);
    EXPECT_EQ(c.make()->GetDescription(), c.description);
  }
  // With an empty system text the rows above would still match but prove little, so this is
  // checked separately.
  EXPECT_FALSE(text5.empty());
  // The DDEML error names stop at 0x4011.
  EXPECT_EQ(EMDDEError(true, 1, 0x4011).GetCode(), "DDE/S/1/UNFOUND_QUEUE_ID");
  // 0x4000 is the lowest value with a name. One below it and one above the highest, the code ends
  // after the number, without a trailing slash.
  EXPECT_EQ(EMDDEError(true, 1, 0x4000).GetCode(), "DDE/S/1/ADVACKTIMEOUT");
  EXPECT_EQ(EMDDEError(true, 1, 0x4012).GetCode(), "DDE/S/1");
  EXPECT_EQ(EMDDEError(true, 1, 0x3FFF).GetCode(), "DDE/S/1");
}

TEST(EMException, GenerateRaisesWithTheLastSystemError) {
  // Declared before the scoped environment so that it is destroyed after it; the scope refers to
  // this object while it is active.
  LastErrorEnv fake(87);
  platform::ScopedEnv scoped(fake);
  try {
    // Generate throws instead of returning. It takes the last system error, here 87, and attaches
    // it together with the API name as the inner error, hence two topics.
    EMPortError::Generate(405, "COM1", "SetCommState");
    FAIL();
  } catch (const EMPortError& e) {
    ASSERT_EQ(e.GetTopicCount(), 2);
    auto* api = dynamic_cast<const EMWin32LastError*>(e.GetTopics(1));
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Code, 87);
    EXPECT_EQ(api->ApiName, "SetCommState");
  }
  try {
    // An empty API name means that no system call is to blame, so no inner error is attached and
    // the count stays 1.
    EMThreadError::Generate(502, "");
    FAIL();
  } catch (const EMThreadError& e) {
    EXPECT_EQ(e.GetTopicCount(), 1);
  }
  try {
    // Here the thrown error is itself the system error, built from the last error code and the API
    // name passed in.
    EMWin32LastError::Generate("WriteFile");
    FAIL();
  } catch (const EMWin32LastError& e) {
    EXPECT_EQ(e.GetCode(), "L/87");
  }
}

// ---- the error dialog ----

TEST(TMExceptionDialog, TopicProviderFlagsAndIndexCorrection) {
  LanguageGuard pl(0);
  struct Case {
    bool single;
    int index;
    // Indexes out of range are clamped to the nearest topic: of three topics, 7 becomes 2 and -3
    // becomes 0. With SingleDetails the index is forced to 0.
    int correctedIndex;
    // kHasCause is set when a deeper topic follows and kHasEffect when an outer one precedes, so
    // the middle topic has both. In single mode neither is set and the icon flag stands alone.
    int flags;
  };
  // Topics: exclamation (thread), exclamation (port), exclamation (win32).
  const Case cases[] = {
      {false, 0, 0, kelflags::kHasCause | kelflags::kExclamation},
      {false, 1, 1, kelflags::kHasCause | kelflags::kHasEffect | kelflags::kExclamation},
      {false, 2, 2, kelflags::kHasEffect | kelflags::kExclamation},
      {false, 7, 2, kelflags::kHasEffect | kelflags::kExclamation},
      {false, -3, 0, kelflags::kHasCause | kelflags::kExclamation},
      {true, 2, 0, kelflags::kExclamation},
  };
  // Static, so that the lambda handed to the show guard can reach it without a capture; each pass
  // assigns a new function to it.
  static std::function<void(TFmKelErrorDetails&)> probe;
  ScopedShowForm show([](TFmKelErrorDetails& form, int, int) { probe(form); });
  for (const Case& c : cases) {
    TMExceptionDialog dialog;
    dialog.SingleDetails = c.single;
    // Flags start at -1, a value no row expects, so a provider that left them untouched would be
    // noticed.
    int index = c.index, flags = -1;
    std::string title, message, description;
    // ShowSingleError is called from inside the display, while the dialog has an exception to
    // describe. It corrects index in place and fills the other arguments. The captured locals
    // belong to this pass, so the function must not be called after it.
    probe = [&](TFmKelErrorDetails&) { dialog.ShowSingleError(index, title, flags, message, description); };
    auto e = ThreeTopics();
    dialog.ShowException(e.get());
    EXPECT_EQ(index, c.correctedIndex) << c.index;
    EXPECT_EQ(flags, c.flags) << c.index;
    EXPECT_EQ(title, "Uwaga");
    const EMException* topic = e->GetTopics(c.correctedIndex);
    EXPECT_EQ(message, topic->Message);
    // In single mode the description joins the texts of the whole chain, so it is not equal to
    // that of one topic; the form test below checks that case.
    if (!c.single) {
      EXPECT_EQ(description, topic->GetDescription());
    }
  }
}

// The state of the form after a series of clicks.
struct FormState {
  int index;
  bool navigationVisible;
  bool previousEnabled;
  bool nextEnabled;
  bool descriptionVisible;
  const char* detailsCaption;
  int clientHeight;
};

// Both navigation buttons are expected to be shown or hidden together, which is why the state
// holds one flag for the two.
FormState StateOf(const TFmKelErrorDetails& f) {
  EXPECT_EQ(f.Previous.Visible, f.Next.Visible);
  // The caption pointer refers to the form's own string, so the returned state is good only while
  // the form lives and its caption is unchanged.
  return {f.TopicIndex, f.Previous.Visible, f.Previous.Enabled, f.Next.Enabled, f.DescriptionVisible,
          f.Details.Caption.c_str(), f.ClientHeight};
}

TEST(TFmKelErrorDetails, RefreshRules) {
  LanguageGuard pl(0);
  struct Case {
    int topics;
    bool single;
    // Previous moves towards the cause, raising the index, and Next moves back towards topic 0.
    // With three topics "dppn" goes 0, 1, 2, 1, while a third p stays at 2 and n at 0 stays at 0.
    const char* clicks;  // d details, p previous, n next
    FormState expected;
  };
  // Heights follow from what is visible: 104 when folded, 257 with the description, and 297 when
  // the navigation row adds another 40. Navigation needs the details open, more than one topic and
  // no single mode. Folding the details also returns to topic 0, so "dppdd" opens at 0 and not at
  // 2.
  const Case cases[] = {
      {1, false, "", {0, false, false, false, false, "&Szczegóły", 104}},
      {1, false, "d", {0, false, false, false, true, "Bez &szczegółów", 257}},
      {1, false, "dd", {0, false, false, false, false, "&Szczegóły", 104}},
      {3, false, "", {0, false, false, false, false, "&Szczegóły", 104}},
      {3, false, "d", {0, true, true, false, true, "Bez &szczegółów", 297}},
      {3, false, "dp", {1, true, true, true, true, "Bez &szczegółów", 297}},
      {3, false, "dppp", {2, true, false, true, true, "Bez &szczegółów", 297}},
      {3, false, "dppn", {1, true, true, true, true, "Bez &szczegółów", 297}},
      {3, false, "dnn", {0, true, true, false, true, "Bez &szczegółów", 297}},
      {3, false, "dppd", {0, false, false, false, false, "&Szczegóły", 104}},
      {3, false, "dppdd", {0, true, true, false, true, "Bez &szczegółów", 297}},
      {3, true, "d", {0, false, false, false, true, "Bez &szczegółów", 257}},
      {3, true, "dp", {0, false, false, false, true, "Bez &szczegółów", 257}},
  };
  static std::function<void(TFmKelErrorDetails&)> probe;
  ScopedShowForm show([](TFmKelErrorDetails& form, int, int) { probe(form); });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.topics) + (c.single ? " single " : " ") + c.clicks);
    TMExceptionDialog dialog;
    dialog.SingleDetails = c.single;
    // The one-topic case is an error without an inner one; the three-topic case uses the full
    // chain.
    std::unique_ptr<EMException> e = c.topics == 3 ? ThreeTopics() : std::make_unique<EMThreadError>(502);
    // The checks sit inside the callback and would be skipped silently if the form were not shown,
    // so this flag is tested afterwards.
    bool shown = false;
    probe = [&](TFmKelErrorDetails& form) {
      shown = true;
      for (const char* k = c.clicks; *k; ++k) {
        if (*k == 'd') form.ClickDetails();
        if (*k == 'p') form.ClickPrevious();
        if (*k == 'n') form.ClickNext();
      }
      FormState s = StateOf(form);
      EXPECT_EQ(s.index, c.expected.index);
      EXPECT_EQ(s.navigationVisible, c.expected.navigationVisible);
      EXPECT_EQ(s.previousEnabled, c.expected.previousEnabled);
      EXPECT_EQ(s.nextEnabled, c.expected.nextEnabled);
      EXPECT_EQ(s.descriptionVisible, c.expected.descriptionVisible);
      EXPECT_STREQ(s.detailsCaption, c.expected.detailsCaption);
      EXPECT_EQ(s.clientHeight, c.expected.clientHeight);
      // The form has to show the texts of the topic its index points at, so they are compared with
      // the chain directly.
      const EMException* topic = e->GetTopics(s.index);
      EXPECT_EQ(form.Caption, topic->GetTitle());
      EXPECT_EQ(form.MessageText, topic->Message);
      EXPECT_EQ(form.Picture, TFmKelErrorDetails::TPicture::Exclamation);
      EXPECT_EQ(form.Ok.Caption, "&OK");
      EXPECT_EQ(form.Previous.Caption, "&Poprzedni");
      EXPECT_EQ(form.Next.Caption, "&Następny");
      if (c.single) {
        std::string d = form.DescriptionText;
        // The joined text begins with the description of topic 0. For each deeper topic it adds a
        // "###" line, the title in brackets, the message, and the description in parentheses.
        EXPECT_EQ(d, e->GetDescription() + "\r\n###\r\n[Uwaga]\r\n" + e->GetTopics(1)->Message + "\r\n(" +
                         e->GetTopics(1)->GetDescription() + ")\r\n###\r\n[Uwaga]\r\n" +
                         e->GetTopics(2)->Message + "\r\n(" + e->GetTopics(2)->GetDescription() + ")");
      }
    };
    dialog.ShowException(e.get());
    EXPECT_TRUE(shown);
  }
}

TEST(TFmKelErrorDetails, CaptionListsAndPictures) {
  struct Case {
    // A list with one caption per line, in the order OK, details, no details, previous, next. CR,
    // LF and CR LF all separate lines. Missing positions keep the default: "Ok\r\nMore" replaces
    // two captions and leaves three.
    const char* captions;
    const char* ok;
    const char* details;
    const char* noDetails;
    const char* previous;
    const char* next;
  };
  const Case cases[] = {
      {"", "&OK", "&Details", "No &details", "&Previous", "&Next"},
      {"Ok\r\nMore", "Ok", "More", "No &details", "&Previous", "&Next"},
      {"1\n2\r3\r\n4\r\n5\r\n", "1", "2", "3", "4", "5"},
  };
  auto three = ThreeTopics();
  for (const Case& c : cases) {
    TFmKelErrorDetails form;
    int calls = 0;
    // Stands in for the dialog as the source of topics, which lets the form be tested alone. Start
    // is expected to ask for the first topic exactly once.
    form.Start(c.captions, [&](int& index, std::string& title, int& flags, std::string&, std::string&) {
      ++calls;
      flags = kelflags::kHasCause;
      title = "T";
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(form.Ok.Caption, c.ok);
    EXPECT_EQ(form.Details.Caption, c.details);
    EXPECT_EQ(form.Previous.Caption, c.previous);
    EXPECT_EQ(form.Next.Caption, c.next);
    form.ClickDetails();
    // Opening the details switches the same button from the second caption of the list to the
    // third.
    EXPECT_EQ(form.Details.Caption, c.noDetails);
    EXPECT_EQ(form.Caption, "T");
    EXPECT_FALSE(form.Closed);
    form.ClickOk();
    EXPECT_TRUE(form.Closed);
  }
  using P = TFmKelErrorDetails::TPicture;
  // With no icon flag the picture is Stop. The cause and effect flags share the same number but
  // must not affect the choice.
  EXPECT_EQ(KelPictureOf(0), P::Stop);
  EXPECT_EQ(KelPictureOf(kelflags::kExclamation | kelflags::kHasCause), P::Exclamation);
  EXPECT_EQ(KelPictureOf(kelflags::kInformation | kelflags::kHasEffect), P::Information);
  EXPECT_EQ(KelPictureOf(kelflags::kQuestion), P::Question);
}

TEST(TMExceptionDialog, AbortedErrorsShowOnlyWhenAskedAndEnglishCaptions) {
  // Static for the same reason as the probes above: the show lambda captures nothing, so it leaves
  // its findings here.
  static int shows;
  static int shownX, shownY;
  static std::string detailsCaption, title;
  ScopedShowForm show([](TFmKelErrorDetails& form, int x, int y) {
    ++shows;
    shownX = x;
    shownY = y;
    detailsCaption = form.Details.Caption;
    title = form.Caption;
  });
  LanguageGuard en(1);
  rtl::EAbort abort;
  EMPortError port(401, "COM1");
  struct Case {
    const std::exception* error;
    bool askToShow;  // OnDlgShow sets ShowDialog
    int shows;
  };
  // An aborted error stays hidden unless OnDlgShow asks for it, while an ordinary one is shown
  // without a handler. The port error comes last because the checks after the loop read the
  // captions it leaves behind.
  const Case cases[] = {{&abort, false, 0}, {&abort, true, 1}, {&port, false, 1}};
  for (const Case& c : cases) {
    TMExceptionDialog dialog;
    shows = 0;
    // Starts as true so that the false expected later can only have come from the handler's
    // argument.
    bool proposed = true;
    if (c.askToShow) {
      // The handler receives the dialog's proposal in show and may overrule it. The position it
      // writes to x and y must reach the show function unchanged.
      dialog.OnDlgShow = [&](TMExceptionDialog* sender, int& x, int& y, const EMException& e, bool& show) {
        EXPECT_EQ(sender, &dialog);
        EXPECT_TRUE(e.Aborted);
        proposed = show;
        show = true;
        x = 10;
        y = 20;
      };
    }
    dialog.ShowException(c.error);
    EXPECT_EQ(shows, c.shows);
    if (c.askToShow) {
      EXPECT_FALSE(proposed);
      EXPECT_EQ(shownX, 10);
      EXPECT_EQ(shownY, 20);
      EXPECT_EQ(title, "Error");
    }
  }
  EXPECT_EQ(detailsCaption, "&Details");
  EXPECT_EQ(title, "Warning");

  // Through the application's exception event.
  {
    TMExceptionDialog dialog;
    EXPECT_FALSE(dialog.GetUsed());
    // Makes this dialog the handler of the application's exception event, which ShowExceptionNow
    // and ShowNow go through.
    dialog.SetUsed(true);
    EXPECT_TRUE(dialog.GetUsed());
    shows = 0;
    EMException::ShowExceptionNow(&port);
    port.ShowNow();
    EMException::ShowExceptionNow(nullptr);
    // Two errors were passed on and the null pointer showed nothing, so the count is 2 and not 3.
    EXPECT_EQ(shows, 2);
  }
  EXPECT_FALSE(ApplicationOnException());  // a dialog that goes takes its handler along
  int calls = 0;
  // The handler receives the very object that was passed in, not a converted copy, and a null
  // sender. It captures locals by reference, so it has to be removed before the test ends, which
  // SetUsed(false) does below.
  SetApplicationOnException([&](rtl::TObject* sender, const std::exception* e) {
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(e, &port);
    ++calls;
  });
  // Merely creating a dialog does not take over the event: the handler set above gets the error
  // and no form appears.
  TMExceptionDialog other;
  shows = 0;
  EMException::ShowExceptionNow(&port);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(shows, 0);
  other.SetUsed(false);  // clears whatever event was set
  EXPECT_FALSE(ApplicationOnException());
  EMException::ShowExceptionNow(&port);  // a temporary dialog
  EXPECT_EQ(shows, 1);
}

}  // namespace
