/*
 * Runs TLTools on real files in temporary folders and on tables of texts with their expected
 * results. Environments put in place by ScopedEnv stop the clock, record writes and flushes or
 * change the system version, and act only until their scope ends. The archive is checked most
 * closely: a file, a text already read and a text given in pieces must all append the same bytes,
 * and those must agree with the lines that the line reader and the splitter find. The text and
 * number tests need no files and mostly compare one call with one literal.
 */
#include "framework/ltools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/keltools.h"
#include "baselib/ucstfile.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/fake_env.h"
#include "support/files.h"
#include "support/flush_env.h"
#include "support/raises.h"
#include "support/tempdir.h"

namespace {

using testing_support::FileMissing;
using testing_support::MessageOf;
using testing_support::PathExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// ---- files ----

TEST(LToolsFiles, WholeFileWritesReplaceOrAppend) {
  TempDir dir;
  TLTools t;
  WriteFileBytes(dir / "a.txt", "a much longer old content");
  // The length 5 is given because the text holds a NUL; taken from the literal alone it would end
  // after "new". The old content is longer, so any of it left behind the new would show.
  t.BufToFile(std::string("new\0x", 5), dir / "a.txt");
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), std::string("new\0x", 5));
  t.BufToAppendFile("+more", dir / "a.txt");
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), std::string("new\0x+more", 10));
  // Appending to a file that does not exist creates it.
  t.BufToAppendFile("fresh", dir / "b.txt");
  EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "fresh");
}

TEST(LToolsFiles, BufToFileExWritesThroughTheTemporaryName) {
  struct Case {
    bool append, targetExists, staleTemporary;
    std::string expected;
  };
  // Only the row with both append and an existing target keeps old text, giving "old|text".
  // Without a target, append acts as a plain write, and "stale|" from an old temporary must never
  // reach the result.
  const Case cases[] = {
      {false, true, false, "text"},
      {false, false, true, "text"},
      {true, true, false, "old|text"},
      {true, false, false, "text"},
      {true, false, true, "text"},  // a temporary left from an earlier run is not kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.append << c.targetExists << c.staleTemporary);
    // A new folder for each row, so a target made by one row cannot stand in for the missing
    // target of the next.
    TempDir dir;
    if (c.targetExists) WriteFileBytes(dir / "dibal.exp", "old|");
    if (c.staleTemporary) WriteFileBytes(dir / "dibal.tmp", "stale|");
    TLTools().BufToFileEx("text", dir / "dibal.exp", dir / "dibal.tmp", c.append);
    EXPECT_EQ(ReadFileBytes(dir / "dibal.exp"), c.expected);
    EXPECT_TRUE(FileMissing(dir / "dibal.tmp"));
  }
}

TEST(LToolsFiles, RenFileReplacesTheTargetOrNamesIt) {
  TempDir dir;
  TLTools t;
  WriteFileBytes(dir / "new.tmp", "new");
  WriteFileBytes(dir / "target.txt", "old, longer");
  t.RenFile(dir / "new.tmp", dir / "target.txt");
  EXPECT_EQ(ReadFileBytes(dir / "target.txt"), "new");
  EXPECT_TRUE(FileMissing(dir / "new.tmp"));

  // Source and target are the same file here. Deleting the target first, as for two different
  // names, would destroy the only copy.
  t.RenFile(dir / "target.txt", dir / "target.txt");
  EXPECT_EQ(ReadFileBytes(dir / "target.txt"), "new");

  // The message names the target, not the missing source.
  EXPECT_EQ(MessageOf([&] { t.RenFile(dir / "missing.tmp", dir / "other.txt"); }),
            "Błąd zmiany nazwy pliku " + dir / "other.txt");

  // A target held open by a writer cannot be deleted.
  WriteFileBytes(dir / "new.tmp", "newer");
  // Opened for writing and kept open across the next call; it has to be closed before the target
  // is read back.
  TMFile holder;
  holder.SetPath(dir / "target.txt");
  holder.Open();
  EXPECT_EQ(MessageOf([&] { t.RenFile(dir / "new.tmp", dir / "target.txt"); }),
            "Błąd usunięcia pliku " + dir / "target.txt");
  holder.Close();
  // After the refused deletion both files are still there, so the rename can be tried again.
  EXPECT_EQ(ReadFileBytes(dir / "target.txt"), "new");
  EXPECT_TRUE(PathExists(dir / "new.tmp"));
}

TEST(LToolsFiles, ArchiveFileGrowsTheArchiveUnderDatedHeaders) {
  testing_support::FakeClockEnv clock;
  platform::ScopedEnv scoped(clock);
  TempDir dir;
  TLTools t;
  const std::string archive = dir / "ARCH2.EXP";
  // A source that does not exist is no error, and no empty archive is created for it.
  t.ArchiveFile(dir / "kasa.exp", archive, true, 2, true, "");
  EXPECT_TRUE(FileMissing(archive));

  // Mixes CR LF, a bare LF, an empty line and a last line with no end. In the archive each becomes
  // a line ended by CR LF, as in body.
  WriteFileBytes(dir / "kasa.exp", "TOW;1\r\nTOW;2\n\nTOW;3");
  // Taken once for all rows, which works because the clock stands still under this environment.
  const std::string stamp = TdtTools().ToString(fmt4YDateTime);
  const std::string exportHeader = "\r\n----------- [EKSPORT WYKONANY DNIA: " + stamp + "] ------------\r\n";
  const std::string importHeader = "\r\n------------ [IMPORT WYKONANY DNIA: " + stamp + "] ------------\r\n";
  const std::string body = "TOW;1\r\nTOW;2\r\n\r\nTOW;3\r\n";
  struct Case {
    bool eksport;
    int mode;
    bool withHeader;
    std::string extra, appended;
  };
  // For an export, modes 0 to 3 each add their own line under the header, and -1 adds none. An
  // import ignores the mode, even 2. The extra text follows the mode's line, and without a header
  // it is still written, but the mode's line is not.
  const Case cases[] = {
      {true, 2, true, "", exportHeader + "WSZYSTKIE\r\n" + body},
      {true, 0, true, "", exportHeader + "OTWARTA ZM. FISK.\r\n" + body},
      {true, 1, true, "", exportHeader + "ZAMKNIETA ZM. FISK.\r\n" + body},
      {true, 3, true, "dodatek", exportHeader + "ZMIANA LISTY\r\ndodatek\r\n" + body},
      {true, -1, true, "", exportHeader + body},
      {false, 2, true, "", importHeader + body},
      {true, 2, false, "x", "x\r\n" + body},
  };
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appended);
    t.ArchiveFile(dir / "kasa.exp", archive, c.eksport, c.mode, c.withHeader, c.extra);
    // The expected text grows with the archive, so each row also checks that everything appended
    // before it is untouched.
    expected += c.appended;
    EXPECT_EQ(ReadFileBytes(archive), expected);
  }
  EXPECT_EQ(ReadFileBytes(dir / "kasa.exp"), "TOW;1\r\nTOW;2\n\nTOW;3");
}

// The archive's flush: ArchiveFile waits for it, ArchiveFileFlushing only
// starts it and leaves the archive closed, so that others may append to it
// at once, and WaitForFlush waits for it later.
TEST(LToolsFiles, ArchiveFileFlushingLeavesTheFlushToBeWaitedFor) {
  TempDir dir;
  WriteFileBytes(dir / "kasa.exp", "PLU;1\nPLU;2");
  const std::string archive = dir / "ARCH2.EXP";
  std::string waited, started;
  {
    testing_support::FlushLogEnv log;
    platform::ScopedEnv scoped(log);
    TLTools().ArchiveFile(dir / "kasa.exp", archive, true, -1, false, "");
    waited = ReadFileBytes(archive);
    // The flush is started and then waited for within the same call; the second half of the test
    // expects the same list without its last event.
    EXPECT_EQ(log.events, (std::vector<std::string>{"ARCH2.EXP write", "ARCH2.EXP start",
                                                    "ARCH2.EXP flush"}));
    log.events.clear();
    EXPECT_TRUE(TLTools().ArchiveFileFlushing(dir / "kasa.exp", archive, true, -1, false, ""));
    EXPECT_EQ(log.events, (std::vector<std::string>{"ARCH2.EXP write", "ARCH2.EXP start"}));
    started = ReadFileBytes(archive);
    // Closed: another writer gets the file while its flush runs.
    TLTools().BufToAppendFile("x\r\n", archive);
    // Drops the events of the other writer's append, so that only the wait is seen below.
    log.events.clear();
    EXPECT_TRUE(TMFile::WaitForFlush(archive));
    EXPECT_EQ(log.events, (std::vector<std::string>{"ARCH2.EXP flush"}));
    // With no source there is nothing to append, and false tells the caller that there is no flush
    // to wait for. Waiting on a file that does not exist gives false too.
    EXPECT_FALSE(TLTools().ArchiveFileFlushing(dir / "none.exp", archive, true, -1, false, ""));
    EXPECT_FALSE(TMFile::WaitForFlush(dir / "none.exp"));
  }
  EXPECT_EQ(waited, "PLU;1\r\nPLU;2\r\n");
  // The first call had already appended the two lines once, so the archive now holds them twice.
  EXPECT_EQ(started, waited + waited);
  EXPECT_EQ(ReadFileBytes(archive), started + "x\r\n");
}

// A file larger than one piece goes on to the disk while the rest is
// written; it is whole and flushed before it is closed.
TEST(LToolsFiles, BufToFileStartsTheFlushOfALargeFileAsItGoes) {
  TempDir dir;
  // Three bytes over 8 MiB: the log below shows two writes, with the flush started between them.
  std::string text(8 * 1024 * 1024 + 3, 'a');
  // Puts a digit at every 4093rd byte: '0' at 0, '3' at 4093, '6' at 8186. In a text of nothing
  // but 'a', pieces swapped or written twice would go unnoticed.
  for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('0' + i % 10);
  testing_support::FlushLogEnv log;
  {
    platform::ScopedEnv scoped(log);
    TLTools().BufToFile(text, dir / "dibal.tmp");
  }
  EXPECT_EQ(log.events, (std::vector<std::string>{"dibal.tmp write", "dibal.tmp start",
                                                  "dibal.tmp write", "dibal.tmp flush"}));
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 8 MB texts on a failure.
  EXPECT_TRUE(ReadFileBytes(dir / "dibal.tmp") == text);
  log.events.clear();
  {
    platform::ScopedEnv scoped(log);
    TLTools().BufToFile("R\r\n\r\n", dir / "rozkaz.tmp");
  }
  // A file that fits in one write has no separate start, only the final flush.
  EXPECT_EQ(log.events, (std::vector<std::string>{"rozkaz.tmp write", "rozkaz.tmp flush"}));
}

// The archive holds the source's lines as the file's own line reader reads
// them, each ended by CR LF: over every short mix of line ends, NULs and
// text, long lines across the archive's blocks, and a file already in CR LF
// lines, which goes through unchanged.
TEST(LToolsFiles, ArchiveFileKeepsTheLinesOfTheLineReader) {
  std::vector<std::string> sources = {
      "", "a", "a\r\n", "a\r\n\r\n", "\r\n\r\n\r\n", std::string("a\r\0\nb", 5),
      std::string(70000, 'p') + "\r" + std::string(70000, 'q') + "\n\n" + std::string(65535, 'r') + "\r\n",
  };
  const char parts[] = {'\r', '\n', '\0', 'k'};
  // Reads code as five base-4 digits, lowest first, and so makes all 1024 texts of five
  // characters. Code 6 is 2 + 1 * 4, which gives NUL, LF and then three CRs.
  for (int code = 0; code < 4 * 4 * 4 * 4 * 4; ++code) {
    std::string t;
    for (int c = code, k = 0; k < 5; ++k, c /= 4) t += parts[c % 4];
    sources.push_back(t);
  }
  TempDir dir;
  TLTools t;
  for (const std::string& source : sources) {
    SCOPED_TRACE(testing::PrintToString(source.substr(0, 20)));
    WriteFileBytes(dir / "kasa.exp", source);
    std::string expected;
    {
      // The expected text comes from TMFile itself. The inner scope makes sure the reader is gone
      // before ArchiveFile opens the same file.
      TMFile in;
      in.SetPath(dir / "kasa.exp");
      in.SetReadOnly(true);
      in.Open();
      for (std::string line; in.ReadLine(line, "\r\n");) expected += line + "\r\n";
    }
    const std::string archive = dir / "A.EXP";
    // The old content ends in a bare LF on purpose: line ends are changed only in what is
    // appended, never in what the archive already holds.
    WriteFileBytes(archive, "before\n");
    t.ArchiveFile(dir / "kasa.exp", archive, true, 2, false, "");
    EXPECT_EQ(ReadFileBytes(archive), "before\n" + expected);
    // The same from a text already read.
    WriteFileBytes(archive, "before\n");
    t.ArchiveTextFlushing(source, archive, true, 2, false, "");
    EXPECT_EQ(ReadFileBytes(archive), "before\n" + expected);
    // And from the text given in pieces, a line end cut between two; the
    // pieces' line ends are those that end the splitter's lines.
    std::size_t lines = 0;
    TMLineSplitter splitter(source);
    for (std::string_view l; splitter.Next(l);) ++lines;
    // Length 3 takes in the literal's own terminator, so NUL counts as a line end beside CR and
    // LF. Blok counts ends and the splitter counts lines: "a" has one line and no end, hence the 1
    // added below. The test for an empty source comes first because back() needs a character.
    const bool lastHasNoEnd = !source.empty() && std::string("\r\n", 3).find(source.back()) == std::string::npos;
    // Pieces of 1 to 3 bytes cut CR LF pairs apart, while 1000000 is more than the longest source,
    // about 205000 bytes, and hands it over whole.
    for (std::size_t piece : {1u, 2u, 3u, 1000000u}) {
      WriteFileBytes(archive, "before\n");
      TLDopisywanieArchiwum a(archive, true, 2, false, "");
      std::size_t ends = 0;
      for (std::size_t at = 0; at < source.size(); at += piece)
        ends += a.Blok(std::string_view(source).substr(at, piece));
      // Completes the append. An object destroyed without this call takes its text back, as the
      // case after the loop shows.
      a.Zakoncz();
      EXPECT_EQ(ReadFileBytes(archive), "before\n" + expected) << piece;
      EXPECT_EQ(ends + (lastHasNoEnd ? 1 : 0), lines) << piece;
    }
    // The places of the ends, found in the blocks of a file read, split the
    // same blocks into the same lines as the search for them.
    std::vector<std::string> searched;
    {
      TMLineSplitter s(source);
      for (std::string_view l; s.Next(l);) searched.emplace_back(l);
    }
    // Small blocks put line ends at and around the block borders; whatever the block size, the
    // lines must equal those found by searching the whole text.
    for (std::size_t block : {1u, 2u, 3u, 64u}) {
      TMBlockReader reader(dir / "kasa.exp", block);
      TLDopisywanieArchiwum a(archive, true, 2, false, "");
      std::vector<std::string> known;
      TMLineSplitter s;
      for (std::string_view b; reader.Next(b);) {
        // Made anew for each block, so the number of places can be compared with the ends Blok
        // counted in that block alone.
        std::vector<std::uint32_t> places;
        const std::size_t ends = a.Blok(b, &places);
        EXPECT_EQ(ends, places.size());
        s.Continue(b, places.data(), places.size());
        // The lines are drawn out before the next block is read, and copied into strings, because
        // a view owns no bytes and must not outlive the text it points at.
        for (std::string_view l; s.Next(l);) known.emplace_back(l);
      }
      a.Zakoncz();
      EXPECT_EQ(known, searched) << block;
    }
  }
  {
    // Left without its end (a failure on the way) the archive is as it was.
    const std::string archive = dir / "A.EXP";
    WriteFileBytes(archive, "before\n");
    {
      TLDopisywanieArchiwum a(archive, true, 2, true, "");
      // Over 200000 bytes and a header are handed over and Zakoncz is never called; when the scope
      // closes, only "before\n" may remain.
      a.Blok(std::string(200000, 'z') + "\r\n");
    }
    EXPECT_EQ(ReadFileBytes(archive), "before\n");
  }
  const std::string crlf = "PLU;1\r\n\r\nPLU;2;" + std::string(100000, 'x') + "\r\n";
  WriteFileBytes(dir / "kasa.exp", crlf);
  WriteFileBytes(dir / "A.EXP", "");
  t.ArchiveFile(dir / "kasa.exp", dir / "A.EXP", true, 2, false, "");
  EXPECT_EQ(ReadFileBytes(dir / "A.EXP"), crlf);
  // Emptied again, since both calls append and the second is to be checked alone.
  WriteFileBytes(dir / "A.EXP", "");
  t.ArchiveTextFlushing(crlf, dir / "A.EXP", true, 2, false, "");
  EXPECT_EQ(ReadFileBytes(dir / "A.EXP"), crlf);
}

TEST(LToolsFiles, SaveListToFileReplacesTheFileAndSwallowsErrors) {
  TempDir dir;
  TLTools t;
  rtl::TStringList list;
  list.Add("one");
  list.Add("");
  list.Add("three");
  // 100 bytes against the 14 of the list's three lines, so a file not cut to its new length would
  // show '#' at the end.
  WriteFileBytes(dir / "l.txt", std::string(100, '#'));
  t.SaveListToFile(&list, dir / "l.txt");
  EXPECT_EQ(ReadFileBytes(dir / "l.txt"), "one\r\n\r\nthree\r\n");
  // A null list leaves the file as it is instead of emptying it.
  t.SaveListToFile(nullptr, dir / "l.txt");
  EXPECT_EQ(ReadFileBytes(dir / "l.txt"), "one\r\n\r\nthree\r\n");
  // The folder "no" does not exist. The failure is kept from the caller, who gets no sign that
  // nothing was saved.
  EXPECT_NO_THROW(t.SaveListToFile(&list, dir / "no/l.txt"));
}

TEST(LToolsDebug, DebugLogLinesAndHexDump) {
  testing_support::FakeClockEnv clock;
  platform::ScopedEnv scoped(clock);
  TempDir dir;
  TLTools t;
  // A log that cannot be opened leaves DebugOn false, and DebugIt then does nothing, so callers
  // need not test the flag.
  t.InitDebug(dir / "missing/debug.log");
  EXPECT_FALSE(t.DebugOn);
  t.DebugIt("ignored", "while off");

  t.InitDebug(dir / "debug.log");
  ASSERT_TRUE(t.DebugOn);
  const std::string time = TdtTools().ToString(fmtTimeHMSms);
  // The second row of a dump has 12 blanks in place of the time, so the expected text below holds
  // only while the time is 12 characters wide.
  ASSERT_EQ(time.size(), 12u);
  t.DebugIt("TX", "abc");
  // Sixteen bytes and then four more make a full row and a short one. Of the four, 01 appears as
  // '.' in the text column, while B9 is written as it is.
  std::string bytes = "0123456789ABCDEF";
  bytes += std::string("\x01\xB9xy", 4);
  t.DebugItHex(bytes.data(), static_cast<int>(bytes.size()));
  // A null pointer is allowed with length 0, and it still logs one row with the time and blank
  // columns.
  t.DebugItHex(nullptr, 0);

  const std::string hex1 = "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 ";
  // Short rows are padded to full width: 4 bytes take 12 characters of the 48, so 36 blanks
  // follow, and the text column gets 12 blanks after its 4 characters.
  const std::string hex2 = std::string("01 B9 78 79 ") + std::string(36, ' ');
  const std::string expected =
      "\r\n--- [KOMUNIKACJA Z DNIA: " + TdtTools().ToString(fmt4YDateTime) + "] ---\r\n" +
      time + " TX abc\r\n" +
      time + "   " + hex1 + "  0123456789ABCDEF\r\n" +
      std::string(12, ' ') + "   " + hex2 + "  " + std::string(".\xB9xy") + std::string(12, ' ') + "\r\n" +
      time + "   " + std::string(48, ' ') + "  " + std::string(16, ' ') + "\r\n";
  EXPECT_EQ(ReadFileBytes(dir / "debug.log"), expected);
}

// ---- text and numbers ----

TEST(LToolsText, PlstringConvertsBetweenRows) {
  struct Case {
    int src, dst;
    std::string in, out;
  };
  // Conversion can lose letters: row 10 has one byte for both Ż and Ź, and row 6 has plain Z for
  // both. Going back from row 6, Z therefore becomes Ż, the first of the two places.
  const Case cases[] = {
      {2, 6, "Źródło ĄĆĘŁŃÓŚŻŹ ąćęłńóśżź", "Zrodlo ACELNOSZZ acelnoszz"},
      {2, 2, "Źródło", "Źródło"},
      {2, 0, "Łódź", "\x9D\xA2\x64\xAB"},
      {0, 2, "\x9D\xA2\x64\xAB", "Łódź"},
      {2, 1, "Ąą", "\x8F\x86"},
      {2, 10, "ĄąŻŹ", "\x02\x02\x06\x06"},
      {2, 13, "Ęę", "\x7D\x7D"},
      {2, 14, "Ą", "Ą"},  // no such row: nothing changes
      // A character twice in the source row converts as its first place.
      {6, 2, "ZzAa", "ŻżĄą"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << "->" << c.dst);
    TLTools t;
    t.SrcCodePage = c.src;
    t.DstCodePage = c.dst;
    std::string text = c.in;
    EXPECT_EQ(t.plstring(text), c.out);
    // The argument is changed in place as well as returned, so a caller who needs the original
    // must keep a copy.
    EXPECT_EQ(text, c.out);
  }
}

// One object converting between changing rows gives what a fresh one gives.
TEST(LToolsText, PlstringFollowsChangedRows) {
  // Every byte value except NUL, so characters outside the Polish letters are compared too.
  const std::string all = [] {
    std::string s;
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
  }();
  TLTools reused;
  // Rows come back after others were used, as 2 does in both lists, so anything kept from an
  // earlier pair of rows would give a result unlike the fresh object's.
  for (int src : {2, 0, 6, 2, 13}) {
    for (int dst : {6, 0, 2, 10, 2}) {
      SCOPED_TRACE(testing::Message() << src << "->" << dst);
      TLTools fresh;
      fresh.SrcCodePage = reused.SrcCodePage = src;
      fresh.DstCodePage = reused.DstCodePage = dst;
      std::string a = all, b = all;
      EXPECT_EQ(reused.plstring(a), fresh.plstring(b));
    }
  }
}

TEST(LToolsText, StrMaxAndStrSize) {
  TLTools t;
  // The limit includes the dots: 6 leaves three letters and "...". With a limit of 3 the text is
  // simply cut, and no dots appear.
  EXPECT_EQ(t.StrMax("abcdefgh", 6, true), "abc...");
  EXPECT_EQ(t.StrMax("abcdefgh", 6, false), "abcdef");
  EXPECT_EQ(t.StrMax("abc", 6, true), "abc");
  EXPECT_EQ(t.StrMax("abcdef", 3, true), "abc");
  EXPECT_EQ(t.StrMax("abcdef", 0, true), "");

  struct Case {
    std::string in;
    int size;
    char fill;
    e_just pad, cut;
    std::string out;
  };
  // The first side says where the text stands when filled: right gives "00012", left "12***". The
  // second says which end survives a cut: right keeps "3456", left "1234", and a value outside the
  // enumeration, here 7, acts as left. Neither matters when the length already fits.
  const Case cases[] = {
      {"12", 5, '0', just_right, just_right, "00012"},
      {"12", 5, '*', just_left, just_right, "12***"},
      {"123456", 4, ' ', just_left, just_right, "3456"},
      {"123456", 4, ' ', just_right, just_left, "1234"},
      {"123456", 4, ' ', just_right, static_cast<e_just>(7), "1234"},
      {"1234", 4, ' ', just_right, just_right, "1234"},
      {"", 3, ' ', just_right, just_right, "   "},
      {"ab", 0, ' ', just_right, just_right, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + std::to_string(c.size));
    std::string text = c.in;
    EXPECT_EQ(t.StrSize(text, c.size, c.fill, c.pad, c.cut), c.out);
    EXPECT_EQ(text, c.out);
  }
}

TEST(LToolsText, KorygujCyfreKontrolnaEAN13) {
  // Only digits are kept, then cut or filled with zeros on the right to 12, and the check digit is
  // added. "59-0123" gives 590123000000: the odd places sum to 7, the even ones to 13, and 7 + 3 *
  // 13 = 46 needs 4 to reach 50.
  const std::pair<std::string, std::string> cases[] = {
      {"590123412345", "5901234123457"},
      {"59-0123", "5901230000004"},
      {" 4006381333931 ", "4006381333931"},  // 13 digits: cut to 12, check computed anew
      {"400638133393x9", "4006381333931"},
      {"abc", "0000000000000"},
      {"97838", "9783800000005"},
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    TLTools().KorygujCyfreKontrolnaEAN13(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(LToolsText, NumbersAndRates) {
  TLTools t;
  EXPECT_EQ(t.Str2Int("12,34", 2), 1234);
  EXPECT_EQ(t.Str2Int("12.34", 2), 1234);
  // The second argument is the number of decimal places kept in the integer. 1.005 becomes 100.5
  // and is rounded up to 101, just as 0,5 with no places becomes 1.
  EXPECT_EQ(t.Str2Int("1.005", 2), 101);
  EXPECT_EQ(t.Str2Int(" 7 ", 3), 7000);
  EXPECT_EQ(t.Str2Int("0,5", 0), 1);
  EXPECT_THROW(t.Str2Int("-1", 2), rtl::Exception);
  EXPECT_THROW(t.Str2Int("abc", 2), rtl::Exception);
  // 3000000 with three places would be 3000000000, above the 2147483647 a 32-bit int can hold, so
  // it raises instead of wrapping round.
  EXPECT_THROW(t.Str2Int("3000000", 3), rtl::EConvertError);

  EXPECT_EQ(t.Vat2Str(-1), "zw");
  EXPECT_EQ(t.Vat2Str(22), "22");
  EXPECT_EQ(t.Str2Vat("zw"), -1);
  EXPECT_EQ(t.Str2Vat("8"), 8);
  // The exempt rate is matched by case: "zw" stands for -1, but "ZW" is taken as a bad number.
  EXPECT_THROW(t.Str2Vat("ZW"), rtl::EConvertError);

  std::string dest = "old";
  // Positions count from 1, so 5 is the D. Copying stops at whichever listed separator comes first
  // in the text, not first in the list: "A,B;C" with ";," gives "A". A start past the end gives an
  // empty text.
  EXPECT_EQ(t.CopyTill("ABC;DEF", dest, ";", 1), "ABC");
  EXPECT_EQ(dest, "ABC");
  EXPECT_EQ(t.CopyTill("ABC;DEF", dest, ";", 5), "DEF");
  EXPECT_EQ(t.CopyTill("ABC;DEF", dest, ",;", 9), "");
  EXPECT_EQ(t.CopyTill("A,B;C", dest, ";,", 1), "A");
}

TEST(LToolsText, HexAndPackedDecimal) {
  TLTools t;
  const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x93};
  char chars[9] = {};
  t.Bin2Hex(bytes, chars, 4);
  // The length is given, so the check does not depend on Bin2Hex writing a terminator; the ninth
  // byte is already zero.
  EXPECT_EQ(std::string(chars, 8), "0AFF0093");
  unsigned char back[4] = {};
  t.Hex2Bin(chars, back, 4);
  EXPECT_EQ(std::vector<unsigned char>(back, back + 4), std::vector<unsigned char>(bytes, bytes + 4));
  EXPECT_NE(t.Hex2BinDigit("ff"), 0xFF);  // lower case is not read
  EXPECT_EQ(t.Hex2BinDigit("7B"), 0x7B);

  // Each half byte becomes one decimal digit, so 0x93 reads as "93", not as its value 147.
  t.Bin2Dec(bytes + 3, chars, 1);
  EXPECT_EQ(std::string(chars, 2), "93");
  EXPECT_EQ(t.Dec2BinDigit("42"), 0x42);
  unsigned char packed[2] = {};
  // The count is in packed bytes, not digits: 2 takes all four characters of "1299".
  t.Dec2Bin("1299", packed, 2);
  EXPECT_EQ(packed[0], 0x12);
  EXPECT_EQ(packed[1], 0x99);

  char untouched[2] = {'#', '#'};
  // A count of zero or less writes nothing, not even a terminator.
  t.Bin2Hex(bytes, untouched, 0);
  t.Bin2Dec(bytes, untouched, -1);
  EXPECT_EQ(std::string(untouched, 2), "##");
}

// Changes only the reported version; the rest goes on to the default environment.
class VersionEnv : public platform::EnvWrapper {
 public:
  VersionEnv(std::uint32_t version) : EnvWrapper(platform::DefaultEnv()), version_(version) {}
  std::uint32_t Version() override { return version_; }

 private:
  std::uint32_t version_;
};

TEST(LToolsText, IsWinNtReadsTheTopBitOfTheVersion) {
  // 0x0A280105 has its top bit clear and counts as NT. 0xC0000A04 has it set and does not,
  // whatever the lower bits say.
  for (auto [version, nt] : {std::pair{0x0A280105u, true}, std::pair{0xC0000A04u, false}}) {
    VersionEnv env(version);
    platform::ScopedEnv scoped(env);
    EXPECT_EQ(TLTools().Is_Win_NT(), nt);
  }
}

}  // namespace
