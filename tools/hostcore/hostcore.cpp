/*
 * Routes the library's plain C callbacks to C++ objects. Each Answers enters itself in a global
 * table under a fresh context number and leaves it on destruction. The library passes that number
 * back with every callback; a small static function looks the object up and calls the matching
 * virtual method. One mutex guards both the table and the number counter.
 */
#include "hostcore.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <type_traits>

namespace hostcore {

namespace {

std::mutex g_mutex;
int g_next = 1000;
// Built on first use, so it is ready even for a host constructed during static initialisation.
// Callers hold g_mutex.
std::map<int, Answers*>& Hosts() {
  static std::map<int, Answers*> h;
  return h;
}

// The lock is released before the object is used, so a host may look up or create others from
// inside a callback. The host itself must outlive the callbacks made to it.
Answers& Of(int context) {
  Answers* a = Answers::Find(context);
  if (!a) std::abort();  // a callback with a context value no host lives under
  return *a;
}

int HVX_STDCALL Cb5(int ctx, int dev) { return Of(ctx).OnStop(dev); }
void HVX_STDCALL Cb6(int ctx, int dev, const char* key, char* value) {
  Of(ctx).OnParameter(dev, key, value);
}
void HVX_STDCALL Cb11(int ctx, int dev, int* a, int* b, char* s1, char* s2, char* s3) {
  Of(ctx).OnDevice(dev, a, b, s1, s2, s3);
}
void HVX_STDCALL Cb12(int ctx, int dev, int kind, const char* line) {
  Of(ctx).OnNewLine(dev, kind, line);
}
void HVX_STDCALL Cb13(int ctx, int dev, int kind, const char* line) {
  Of(ctx).OnChangeLine(dev, kind, line);
}
int HVX_STDCALL Cb14(int ctx, int dev, int index, char* text) {
  return Of(ctx).OnBarcode(dev, index, text);
}
int HVX_STDCALL Cb16(int ctx, int dev) { return Of(ctx).OnStore(dev); }
int HVX_STDCALL CbOther(int ctx, int) {
  Of(ctx).OnOther();
  return 0;
}

// The callbacks' signatures are the library's own.
static_assert(std::is_same_v<decltype(&Cb5), TKSCallbackPrzerwij>);
// A signature that drifts from the library's type stops the build here; the casts to void* in
// Function would hide it.
static_assert(std::is_same_v<decltype(&Cb6), TKSCallbackParametr>);
static_assert(std::is_same_v<decltype(&Cb11), TKSCallbackInfo>);
static_assert(std::is_same_v<decltype(&Cb12), TKSCallbackLinia>);
static_assert(std::is_same_v<decltype(&Cb14), TKSCallbackFormat>);
static_assert(std::is_same_v<decltype(&Cb16), TKSCallbackZapisz>);

}  // namespace

const int Answers::kNumbers[7] = {cbPrzerwij,   cbParametr,   cbOpisUrzadzenia, cbNowaLinia,
                                  cbZmienLinie, cbFormatKodu, cbZapiszWynik};

Answers::Answers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Numbers count up from 1000 and are not handed out again after a host dies, so a stale context
  // finds nothing instead of another host.
  context_ = g_next++;
  Hosts()[context_] = this;
}

Answers::~Answers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Hosts().erase(context_);
}

Answers* Answers::Find(int context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Hosts().find(context);
  return it == Hosts().end() ? nullptr : it->second;
}

void* Answers::Function(int number) {
  switch (number) {
    case cbPrzerwij: return reinterpret_cast<void*>(&Cb5);
    case cbParametr: return reinterpret_cast<void*>(&Cb6);
    case cbOpisUrzadzenia: return reinterpret_cast<void*>(&Cb11);
    case cbNowaLinia: return reinterpret_cast<void*>(&Cb12);
    case cbZmienLinie: return reinterpret_cast<void*>(&Cb13);
    case cbFormatKodu: return reinterpret_cast<void*>(&Cb14);
    case cbZapiszWynik: return reinterpret_cast<void*>(&Cb16);
    default: return nullptr;
  }
}

void* Answers::Unanswered() { return reinterpret_cast<void*>(&CbOther); }

}  // namespace hostcore
