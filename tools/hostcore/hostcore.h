// The host's side of the callback table: the functions a host registers on
// the library, each finding the answering object by the context value it
// gets. hostsim and the tests' fake host answer through it.
#pragma once

#include "framework/kslib.h"

namespace hostcore {

// One host: registered under its own context value while it lives, so
// several hosts (and several registrations) can live side by side.
class Answers {
 public:
  Answers();
  virtual ~Answers();
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;

  // The value to give HVXDLLRejestrujBiblioteke.
  int Context() const { return context_; }

  // The host's function for callback `number` (5, 6, 11, 12, 13, 14, 16),
  // null for any other number.
  static void* Function(int number);
  // A function for the numbers a host registers but the library never
  // calls: it only tells OnOther().
  static void* Unanswered();
  // The numbers Function answers.
  static const int kNumbers[7];
  // The host of a context value, null when none lives.
  static Answers* Find(int context);

  // Callback 5: nonzero asks the library to stop.
  virtual int OnStop(int device) = 0;
  // Callback 6: fills `value` (kHostBufferSize bytes) for `key`.
  virtual void OnParameter(int device, const char* key, char* value) = 0;
  // Callback 11: the device description; text1 and text2 hold
  // kHostBufferSize bytes, directory kHostDirBufferSize.
  virtual void OnDevice(int device, int* int1, int* int2, char* text1, char* text2,
                      char* directory) = 0;
  // Callbacks 12 and 13: a new message line, the new text of the last one.
  virtual void OnNewLine(int device, int kind, const char* line) = 0;
  virtual void OnChangeLine(int device, int kind, const char* line) = 0;
  // Callback 14: weighed-barcode format `index` into `text`
  // (kHostBufferSize bytes); 0 when the list has ended.
  virtual int OnBarcode(int device, int index, char* text) = 0;
  // Callback 16: nonzero when the export result is stored.
  virtual int OnStore(int device) = 0;
  // A function of Unanswered() was called.
  virtual void OnOther() {}

 private:
  int context_;
};

}  // namespace hostcore
