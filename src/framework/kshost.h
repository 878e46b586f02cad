// The host's side of the plug-in boundary as numbers: the sizes of the text
// buffers exchanged with it and the numbers under which it registers its
// callbacks. Shared by the library object, the drivers and the host tools.
#pragma once

// Every text buffer exchanged with the host: 300 characters and the zero at
// index 300.
constexpr int kHostTextMax = 300;
constexpr int kHostBufferSize = kHostTextMax + 1;
// The third text of the device description (callback 11), the exchange
// directory: 260 characters and the zero at index 260.
constexpr int kHostDirBufferSize = 261;

// The callbacks the library calls, by registration number.
enum TKSCallbackNumer : int {
  cbPrzerwij = 5,         // int (ctx, dev): nonzero when the user asked to stop
  cbParametr = 6,         // (ctx, dev, key, value[301]): a parameter's value
  cbOpisUrzadzenia = 11,  // (ctx, dev, int*, int*, s1[301], s2[301], dir[261])
  cbNowaLinia = 12,       // (ctx, dev, kind, line): a new message line
  cbZmienLinie = 13,      // (ctx, dev, kind, line): the new text of the last line
  cbFormatKodu = 14,      // int (ctx, dev, index, text[301]): a weighed-barcode format
  cbZapiszWynik = 16,     // int (ctx, dev): nonzero when the host stored the export result
};
