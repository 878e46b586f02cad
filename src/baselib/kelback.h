// The backup file: the rows of in-memory data sets written into one file
// and read back. A checksummed text header describes the backup; each block
// that follows holds rows of one named data type with their field
// definitions, is checksummed on its own and is self-delimiting, so that a
// damaged file can still be indexed and its sound blocks restored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "baselib/kelfield.h"
#include "baselib/umcustds.h"
#include "baselib/ucstfile.h"

// What describes one backup; written as the file's text header.
struct TMBackupHeader {
  TMBackupHeader() { Reset(); }

  int FileIndex;
  int BlockSize;  // bytes of one raw block
  TMDateTime CurrentBackup;
  bool Incremental;
  TMDateTime PreviousBackup;
  std::string EncryptionMethod;  // only recorded: the block coder is the caller's
  std::string ProgramName;
  std::string ProgramVersion;
  std::string DatabaseID;
  std::string BackupType;
  std::string User;
  std::string Station;
  std::string Comment;
  std::string Param1;
  std::string Param2;
  std::string Param3;
  std::string Param4;
  std::string Param5;
  std::string Param6;
  std::string Param7;
  std::string Param8;

  // Defaults: index 0, blocks of 16384 bytes, the current backup now, not
  // incremental, every text empty.
  void Reset();
  // Brings the values into the range the file holds: the index not below 0,
  // the block size 1024..1048576, no previous backup unless incremental and
  // none later than the current one; texts trimmed and without control
  // characters (a line break or a NUL would split a header line).
  void Validate();
};

// What the block coder is asked.
enum TMBackupCodeMode {
  bcmCapacity = 0,  // ASrcSize is the block size: answer the largest coded size in ADestSize
  bcmEncode = 1,    // code ASrc into ADest, ADestSize arrives as ASrcSize
  bcmDecode = 2     // the reverse
};

class TMBackup;

using TMBackupCodeBlockEvent =
    std::function<void(TMBackup* Sender, TMBackupCodeMode ACodeMode, char* ADest, int& ADestSize,
                       const char* ASrc, int ASrcSize)>;
using TMBackupCanStoreRecordEvent = std::function<void(
    TMBackup* Sender, const std::string& ADataType, TMCustomDataSet* ADataSet, bool& ACanStore)>;
using TMBackupStoreFieldDefinitionEvent =
    std::function<void(TMBackup* Sender, const std::string& ADataType, TMCustomDataSet* ADataSet,
                       int AFieldIdx, TMFieldType& AFieldType, std::string& AFieldName)>;
using TMBackupStoreFieldValueEvent = std::function<void(
    TMBackup* Sender, const std::string& ADataType, TMCustomDataSet* ADataSet, int AFieldIdx,
    TMFieldType& AFieldType, bool& AIsNull, std::string& AString, int& AInt, double& AFloat,
    TMExtended& AExtended, TMDateTime& ADateTime)>;

// One block found while indexing a backup file.
struct TMBackupIndexNode {
  bool HeaderError = true;     // the header line did not parse or its checksum failed
  bool LengthSearched = true;  // the data length was found by scanning for the next block
  int BlockNo = -1;
  std::uint64_t DataPos = 0;  // file position of the block data
  int DataLength = -1;        // bytes of the escaped block data
  std::uint8_t Checksum = 0;  // data checksum from the header line
  std::string DataType;       // validated
  std::string HeaderLine;     // as read
};

class TMBackup : public TMCustomFile {
  RTL_CLASS(TMBackup, TMCustomFile)
 public:
  explicit TMBackup(rtl::TComponent* owner = nullptr);
  ~TMBackup() override;

  // Opening is done by BeginBackup and BeginRestore only (1301 otherwise);
  // closing leaves the mode and frees the index and the buffers.
  void SetActive(bool active) override;

  // ---- writing ----
  // Creates or replaces the file with an unfinished header.
  void BeginBackup(const TMBackupHeader& header);
  // Stores rows of `dataSet` from its current row onward into one block;
  // false (and nothing written) when there is no row left to store. A
  // caller repeats it until it answers false.
  bool WriteBlock(const std::string& dataType, TMCustomDataSet* dataSet);
  // Whether one more block of the largest size still keeps the file below
  // `maxSize`; the header line is counted with `dataType`, or with the data
  // type of the last block written when it is empty.
  bool CanWriteMoreBlocks(std::uint64_t maxSize, const std::string& dataType = std::string()) const;
  // Rewrites the header as finished and closes the file.
  void EndBackup(int& blockCount, TMDateTime& duration, bool lastFile);

  // ---- reading ----
  // Opens the file and reads its header: 0 finished and sound, 2 sound but
  // never finished, 1 the header checksum is missing or wrong.
  int BeginRestore(TMBackupHeader& header, int& blockCount, bool& lastFile);
  // Indexes every block from the first block start; answers the number of
  // blocks found. Calling it again gives the same index.
  int CreateBlockIndex(int& headerErrors, int& searchedLengths);
  int GetBlockIndexSize() const { return static_cast<int>(FIndex.size()); }
  const TMBackupIndexNode* GetBlockIndexNodes(int i) const;
  // Appends the rows of the index-th block (from 0) of `dataType` to
  // `dataSet`: false when there is no such block; 1305 / 1306 for a damaged
  // header or length unless accepted, 1307 when the block is unreadable.
  bool ReadBlock(const std::string& dataType, int index, TMCustomDataSet* dataSet,
                 bool acceptHeaderError, bool acceptSearchedLength);
  void EndRestore();

  // ---- building blocks ----
  // A data type as the file holds it: trimmed, Polish letters as plain
  // ones, only letters, digits and "_", "_" before a leading digit.
  static std::string ValidateDataType(const std::string& name);
  // Buffers for raw blocks of `size` bytes (1024..1048576).
  void AllocBlocks(int size);
  void FreeBlocks();
  void ClearBlock();
  // The raw block's first `length` bytes coded and escaped into the output
  // buffer; answers the escaped length, `checksum` the coded data's XOR.
  int EncodeBlock(std::uint8_t& checksum, int length);
  // The output buffer's first `length` bytes unescaped, checked against
  // `checksum` (on return the computed one) and decoded into the raw block;
  // answers the raw length, -1 when the data is unreadable.
  int DecodeBlock(std::uint8_t& checksum, int length);
  // XORs the trimmed line into `checksum`.
  static void ComputeHeaderChecksum(std::uint8_t& checksum, const std::string& line);
  // Whether the trimmed line starts with `key` (letter case ignored); the
  // trimmed rest in `value`.
  static bool IsHeaderLine(const std::string& line, const std::string& key, std::string& value);
  // A negative blockCount writes the unfinished form.
  void WriteHeader(const TMBackupHeader& header, int blockCount, bool lastFile, TMDateTime start,
                   TMDateTime finish);
  // Reads the header from position 0; true when its checksum matched. The
  // header ends at its checksum line or at the first block start.
  bool ReadHeader(TMBackupHeader& header, int& blockCount, bool& lastFile, TMDateTime& start,
                  TMDateTime& finish);
  void WriteBlockHeader(int blockNo, const std::string& dataType, int length, std::uint8_t checksum);
  bool ParseBlockHeader(const std::string& line, int& blockNo, std::string& dataType, int& length,
                        std::uint8_t& checksum) const;
  void WriteBlockData(int length);
  // Reads up to `length` escaped bytes at the file pointer; answers how many.
  int ReadBlockData(int length);
  // Appends the definitions line; answers the number of stored fields.
  int StoreFieldDefinitions(char* buffer, int& used, const std::string& dataType,
                            TMCustomDataSet* dataSet);
  bool RestoreFieldDefinitions(const char* buffer, TMFields& fields, int length, int& pos);
  // Each stored field's Param := the index of the target field of the same
  // name, -1 when there is none.
  static void MapFields(TMFields& storedFields, const TMFields& targetFields);
  // Appends the current row's line when it fits; false when it does not.
  bool StoreValues(char* buffer, int& used, int fieldCount, const std::string& dataType,
                   TMCustomDataSet* dataSet);
  // Restores the row line at `pos` as a new row; false at the end of the
  // data or for a malformed row (nothing appended then).
  bool RestoreValues(const char* buffer, TMCustomDataSet* dataSet, int length, int& pos,
                     TMFields& storedFields);
  bool FindNextBlock(TMBackupIndexNode& node);
  bool ReadBlockFromPointer(int length, std::uint8_t checksum, TMCustomDataSet* dataSet,
                            std::uint64_t position);
  void AllocBlockIndex();
  void FreeBlockIndex();

  int GetBlockSize() const { return FBlockSize; }
  int GetCodedCapacity() const { return FCodedCapacity; }
  int GetBlockCounter() const { return FBlockCounter; }

  TMBackupCodeBlockEvent OnCodeBlock;
  TMBackupCanStoreRecordEvent OnCanStoreRecord;
  TMBackupStoreFieldDefinitionEvent OnStoreFieldDefinition;
  TMBackupStoreFieldValueEvent OnStoreFieldValue;

 private:
  enum class Mode { Idle, BackingUp, Restoring };

  // One value of a row being restored, parsed before any row is appended.
  struct Cell {
    bool isNull = true;
    int i = 0;
    double f = 0;
    TMExtended x = 0;
    std::size_t textPos = 0;  // in FTexts
    std::size_t textLen = 0;
  };

  void CheckMode(Mode mode) const;
  // The whole header text, each line ended by CR LF.
  std::string HeaderText(const TMBackupHeader& header, int blockCount, bool lastFile, TMDateTime start,
                         TMDateTime finish) const;
  // Reads one line from the file pointer as the line reader of the files
  // does, but never past a block start (0x01): anywhere when
  // `stopAtAnyBlockStart`, else after the line's first byte. The file
  // pointer ends after the line's end, or on the block start
  // (`atBlockStart`). A line longer than kMaxLineLength is damaged: it is
  // cut there (`tooLong`), the pointer right after the bytes taken.
  // False at the end of the file.
  bool ReadBoundedLine(std::string& line, bool stopAtAnyBlockStart, bool& atBlockStart, bool& tooLong);
  // Position of the next 0x01 at or after `from`, or the file size.
  std::uint64_t FindBlockStart(std::uint64_t from);
  // The current row's line into FLine.
  void BuildRowLine(int fieldCount, const std::string& dataType, TMCustomDataSet* dataSet);
  // Parses the row at `pos` into `cells` (FTexts holds the texts); false
  // when the row is malformed.
  bool ParseRow(const char* buffer, int length, int& pos, const std::vector<TMFieldType>& types,
                std::vector<Cell>& cells);
  // Appends one parsed row, setting each mapped field.
  void ApplyRow(TMCustomDataSet* dataSet, const std::vector<TMField*>& targets,
                const std::vector<TMFieldType>& types, const Cell* cells);

  Mode FMode = Mode::Idle;
  int FBlockCounter = 0;
  int FBlockSize = 0;
  int FCodedCapacity = 0;
  std::vector<char> FRawBlock;    // FBlockSize + 1
  std::vector<char> FCodedBlock;  // FCodedCapacity + 1
  std::vector<char> FOutput;      // 2 * FCodedCapacity + 1
  std::vector<TMBackupIndexNode> FIndex;
  bool FIndexBuilt = false;
  // The header was not verified: its block size may be damaged, and the
  // buffers grow to the largest block when a block does not fit.
  bool FGrowBlocks = false;
  // The positions in FIndex of the blocks of each data type (upper case),
  // in file order: ReadBlock's ordinal is an index into them.
  std::unordered_map<std::string, std::vector<int>> FTypeIndex;
  std::uint64_t FFirstBlockPos = 0;  // where the blocks start (restoring)
  std::size_t FHeaderLength = 0;     // bytes of the header as first written
  std::size_t FLastTypeLength = 0;   // of the data type of the last block written
  // The stored field types of the block being written.
  std::vector<TMFieldType> FStoreTypes;
  std::string FLine;   // the row line being built
  std::string FValue;  // one value's text
  std::string FTexts;  // texts of the rows being restored
};
