// SPDX-License-Identifier: MIT
#include "program_document.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "editor/instruction_catalogue.h"
#include "editor/intel_hex.h"

namespace opgrid::editor {
namespace {

// A program file is at most 32,767 records of one byte, about 500 KB; a file
// far larger is not read whole into memory.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// In C++20 u8string() yields char8_t, which does not convert to std::string, so the UTF-8 bytes
// are copied one by one.
std::string DisplayName(const std::filesystem::path &file) {
  const std::u8string name = file.filename().u8string();
  return std::string(name.begin(), name.end());
}

// The file's full path, so that a later save reaches the same file even when
// the current folder has changed meanwhile (a Windows file dialog changes it).
std::filesystem::path FullPath(const std::filesystem::path &file) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(file, error);
  return error ? file : full;
}

std::string Quoted(const std::filesystem::path &file) { return "„" + DisplayName(file) + "“"; }

std::string NotHexMessage(const std::filesystem::path &file, const std::string &detail) {
  return "Die Datei " + Quoted(file) + " ist keine Intel-HEX-Datei: " + detail + ".";
}

std::string HexFaultMessage(const std::filesystem::path &file, const HexImage &image) {
  const std::string line = "Zeile " + std::to_string(image.line);
  switch (image.fault) {
    case HexFault::NoColon:
      return NotHexMessage(file, line + " beginnt nicht mit „:“");
    case HexFault::NotHexDigit:
      return NotHexMessage(file, line + " enthält ein Zeichen, das keine Hexadezimalziffer ist");
    case HexFault::OddDigitCount:
      return NotHexMessage(file, line + " hat eine ungerade Zahl von Ziffern");
    case HexFault::WrongLength:
      return NotHexMessage(file, "in " + line + " passt die Länge nicht zum Datensatz");
    case HexFault::ConflictingByte:
      return NotHexMessage(file, line + " gibt der Adresse " + HexText(image.address) + " ein zweites, anderes Byte");
    case HexFault::DataAfterEnd:
      return NotHexMessage(file, line + " folgt auf den Ende-Datensatz");
    case HexFault::NoEndRecord:
      return NotHexMessage(file, "der Ende-Datensatz fehlt");
    case HexFault::Checksum:
      return "Die Datei " + Quoted(file) + " hat in " + line + " eine falsche Prüfsumme.";
    case HexFault::RecordType:
      return "Die Datei " + Quoted(file) + " enthält in " + line + " einen Datensatz vom Typ " +
             TwoHexDigits(static_cast<unsigned>(image.value)) + "; gelesen werden nur die Typen 00 bis 05.";
    case HexFault::TooLong:
      return "Das Programm in der Datei " + Quoted(file) + " ist länger als " + std::to_string(kMaxInstructions) +
             " Bytes.";
    case HexFault::None:
      break;
  }
  return {};
}

}  // namespace

bool IsInstructionByte(std::uint8_t value) {
  return value == kFFValue || FindCatalogueEntry(value >> 4, value & 0xF) != nullptr;
}

void AppendCatalogueEntry(ProgramListing &listing, const CatalogueEntry &entry) {
  listing.AppendInstruction(entry.value, entry.codeText, entry.mnemonic, entry.echoToListingText);
}

// Replaces the whole listing. A byte that is neither kFFValue nor in the catalogue is passed over,
// which would move the later instructions up, so Open checks all bytes with IsInstructionByte
// first.
void RebuildProgram(ProgramListing &listing, std::span<const std::uint8_t> bytes) {
  listing.NewProgram();
  for (const std::uint8_t byte : bytes) {
    if (byte == kFFValue) {
      listing.AppendInstruction(kFFValue, kFFCodeText, "", false);
    } else if (const CatalogueEntry *entry = FindCatalogueEntry(byte >> 4, byte & 0xF)) {
      AppendCatalogueEntry(listing, *entry);
    }
  }
}

std::string DocumentHost::ListingFileText(std::string_view utf8) { return std::string(utf8); }

// WindowCaption reads file_ here, so file_ must be declared before shownCaption_ in the class. The
// host is not told this first caption; ShowCaption is called only on a later change.
ProgramDocument::ProgramDocument(ProgramListing &listing, DocumentHost &host, FileSystem &files)
    : listing_(listing), host_(host), files_(files), shownCaption_(WindowCaption()) {}

// The question about unsaved changes comes before the file dialog, and cancelling either one
// leaves the program as it is.
void ProgramDocument::OpenCommand() {
  if (!MayDiscardChanges()) return;
  if (const auto file = host_.AskOpenFileName()) Open(*file);
}

void ProgramDocument::OpenFileCommand(const std::filesystem::path &file) {
  if (MayDiscardChanges()) Open(file);
}

bool ProgramDocument::SaveCommand() {
  if (!file_) return SaveAsCommand();
  return SaveAs(*file_);
}

bool ProgramDocument::SaveAsCommand() {
  const auto file = host_.AskSaveFileName(kProgramFileType, file_.value_or(std::filesystem::path()));
  // A cancelled dialog counts as not saved. MayDiscardChanges passes that false on, so the action
  // that asked does not go ahead.
  return file && SaveAs(*file);
}

void ProgramDocument::ExportListingCommand() {
  std::filesystem::path suggested;
  // replace_extension changes the path it is called on, so it works on a copy and file_ keeps its
  // own extension.
  if (file_) suggested = std::filesystem::path(*file_).replace_extension(".txt");
  const auto file = host_.AskSaveFileName(kListingFileType, suggested);
  if (!file) return;
  const std::string text = host_.ListingFileText(listing_.ComposeListingText());
  if (const std::string reason = SaveFileSafely(*file, text, files_); !reason.empty())
    host_.ShowMessage("Das Listing kann nicht in die Datei " + Quoted(*file) + " geschrieben werden: " + reason +
                      ".");
}

bool ProgramDocument::CloseRequested() { return MayDiscardChanges(); }

void ProgramDocument::NewProgramCommand() {
  if (!MayDiscardChanges()) return;
  listing_.NewProgram();
  file_.reset();
  savedBytes_.clear();
  RefreshCaption();
}

void ProgramDocument::ProgramEdited() { RefreshCaption(); }

ProgramFileContents ReadProgramFile(const std::filesystem::path &file, FileSystem &files) {
  ProgramFileContents read;
  std::string contents;
  if (const std::string reason = files.ReadAll(file, kMaxFileBytes, contents); !reason.empty()) {
    read.message = "Die Datei " + Quoted(file) + " kann nicht gelesen werden: " + reason + ".";
    return read;
  }
  if (contents.size() > kMaxFileBytes) {
    read.message = "Die Datei " + Quoted(file) + " ist zu groß für ein Programm.";
    return read;
  }
  HexImage image = ReadIntelHex(contents, static_cast<std::size_t>(kMaxInstructions));
  if (image.fault != HexFault::None) {
    read.message = HexFaultMessage(file, image);
    return read;
  }
  read.firstAddress = image.firstAddress;
  read.bytes = std::move(image.bytes);
  return read;
}

bool ProgramDocument::Open(const std::filesystem::path &file) {
  ProgramFileContents read = ReadProgramFile(file, files_);
  if (!read.message.empty()) {
    host_.ShowMessage(read.message);
    return false;
  }
  for (std::size_t i = 0; i < read.bytes.size(); ++i) {
    if (!IsInstructionByte(read.bytes[i])) {
      host_.ShowMessage("Die Datei " + Quoted(file) + " enthält an Adresse " + HexText(read.firstAddress + static_cast<int>(i)) +
                        " das Byte " + TwoHexDigits(read.bytes[i]) + ", das keine Anweisung ist.");
      return false;
    }
  }
  RebuildProgram(listing_, read.bytes);
  file_ = FullPath(file);
  savedBytes_ = std::move(read.bytes);
  RefreshCaption();
  return true;
}

bool ProgramDocument::SaveAs(const std::filesystem::path &file) {
  const std::span<const std::uint8_t> bytes = listing_.Bytes();
  if (const std::string reason = SaveFileSafely(file, WriteIntelHex(bytes), files_); !reason.empty()) {
    host_.ShowMessage("Die Datei " + Quoted(file) + " kann nicht gespeichert werden: " + reason + ".");
    return false;
  }
  file_ = FullPath(file);
  savedBytes_.assign(bytes.begin(), bytes.end());
  RefreshCaption();
  return true;
}

bool ProgramDocument::IsChanged() const {
  const std::span<const std::uint8_t> bytes = listing_.Bytes();
  return !bytes.empty() && !std::ranges::equal(bytes, savedBytes_);
}

// Without a file the caption is the bare title, with no asterisk even if there are unsaved
// instructions.
std::string ProgramDocument::WindowCaption() const {
  if (!file_) return std::string(kProgramTitle);
  return (IsChanged() ? "*" : "") + DisplayName(*file_) + " – " + std::string(kProgramTitle);
}

// Returns true when the caller may replace or close the program. After the answer Save this
// depends on the save itself: if it fails or its dialog is cancelled, the program is kept.
bool ProgramDocument::MayDiscardChanges() {
  if (!IsChanged()) return true;
  switch (host_.AskSaveChanges(kSaveChangesQuestion)) {
    case DocumentHost::SaveAnswer::Save:
      return SaveCommand();
    case DocumentHost::SaveAnswer::Discard:
      return true;
    case DocumentHost::SaveAnswer::Cancel:
      break;
  }
  return false;
}

// Call this after listing_, file_ and savedBytes_ are all up to date, since the caption depends on
// all three. The host hears of it only when the text differs, so repeated edits cause no repeated
// updates.
void ProgramDocument::RefreshCaption() {
  std::string caption = WindowCaption();
  if (caption == shownCaption_) return;
  shownCaption_ = std::move(caption);
  host_.ShowCaption(shownCaption_);
}

}  // namespace opgrid::editor
