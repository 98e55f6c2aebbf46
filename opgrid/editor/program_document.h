// SPDX-License-Identifier: MIT
// The program as a document: kept in an Intel HEX file, opened again, its
// listing exported as text, and a question before unsaved changes are lost.
// Toolkit-free: the window supplies its dialogs, message boxes and caption
// through DocumentHost and calls one command of ProgramDocument for each
// shortcut, menu entry, dropped file or file named on the command line.
//
// A program file holds the program's bytes (from address 0) as Intel HEX. Reading one:
//   - the program starts at the lowest address that a data record fills, and
//     runs to the highest; an address in between that no record fills is
//     taken as FF, the value of an erased cell, which becomes the FF
//     instruction (so a file written here, which starts at 0 and has no
//     gaps, reads back as it was);
//   - every byte must be one that the grid's catalogue (its hidden entry 5A
//     included) or the FF instruction makes, and the program may have at most
//     kMaxInstructions bytes;
//   - the file is read and checked whole before anything changes: a bad file
//     gets its message and leaves the program exactly as it was.
#ifndef OPGRID_EDITOR_PROGRAM_DOCUMENT_H
#define OPGRID_EDITOR_PROGRAM_DOCUMENT_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/file_system.h"
#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"

namespace opgrid::editor {

// The window's caption while no file is open; with a file it is
// "NAME.hex – " followed by this, with a leading "*" while changed.
inline constexpr std::string_view kProgramTitle = "YKV-PROGRAMMIERHILFE 2";

// The question before unsaved changes would be lost, and its three answers.
inline constexpr std::string_view kSaveChangesQuestion = "Das Programm wurde geändert. Speichern?";
inline constexpr std::string_view kAnswerSave = "Speichern";
inline constexpr std::string_view kAnswerDiscard = "Verwerfen";
inline constexpr std::string_view kAnswerCancel = "Abbrechen";

// The kinds of file the dialogs offer: the filter's text, its pattern and the
// extension a dialog adds to a name typed without one.
struct FileType {
  std::string_view filterText;  // "Intel-HEX (*.hex)"
  std::string_view pattern;     // "*.hex"
  std::string_view extension;   // "hex"
};
inline constexpr FileType kProgramFileType{"Intel-HEX (*.hex)", "*.hex", "hex"};
inline constexpr FileType kListingFileType{"Text (*.txt)", "*.txt", "txt"};

// True for the bytes a program can hold: those of a catalogue entry, and 255.
bool IsInstructionByte(std::uint8_t value);
// Appends the instruction of a grid button: its entry's value, code text,
// mnemonic and echo flag.
void AppendCatalogueEntry(ProgramListing &listing, const CatalogueEntry &entry);
// Replaces the program by `bytes` the way the user would make it: NewProgram,
// then for each byte AppendCatalogueEntry of its catalogue entry, and for 255
// the AppendInstruction of the FF instruction. Every byte must pass IsInstructionByte, and there may
// be at most kMaxInstructions.
void RebuildProgram(ProgramListing &listing, std::span<const std::uint8_t> bytes);

// What ProgramDocument needs from the window. Each call is made on the
// window's thread, from inside one of the document's commands.
class DocumentHost {
 public:
  enum class SaveAnswer { Save, Discard, Cancel };

  // A modal question with the answers kAnswerSave, kAnswerDiscard and
  // kAnswerCancel; a box closed without an answer counts as Cancel.
  virtual SaveAnswer AskSaveChanges(std::string_view question) = 0;
  // The toolkit's dialog for choosing a file to open, with kProgramFileType's
  // filter; nothing when the user cancels.
  virtual std::optional<std::filesystem::path> AskOpenFileName() = 0;
  // The toolkit's dialog for choosing a file to save, with `type`'s filter,
  // its extension added to a name without one, and `suggested` (which may be
  // empty) as the name to start with; nothing when the user cancels.
  virtual std::optional<std::filesystem::path> AskSaveFileName(const FileType &type,
                                                               const std::filesystem::path &suggested) = 0;
  // A modal message box with an OK button; `text` is UTF-8.
  virtual void ShowMessage(std::string_view text) = 0;
  // The window's caption is now `caption` (UTF-8).
  virtual void ShowCaption(std::string_view caption) = 0;
  // The exported listing in the encoding the file gets: the window's own
  // texts' encoding (the ANSI code page on Windows). Keeps UTF-8 unless
  // overridden.
  virtual std::string ListingFileText(std::string_view utf8);

 protected:
  ~DocumentHost() = default;
};

// A program file's bytes from its lowest address, or the message that says
// why it cannot be read (the one the window shows; it names the file).
// Reading checks the file and the Intel HEX text, not whether each byte is
// an instruction.
struct ProgramFileContents {
  int firstAddress = 0;  // the lowest address of the file that holds data
  std::vector<std::uint8_t> bytes;
  std::string message;  // empty when the bytes were read
};
ProgramFileContents ReadProgramFile(const std::filesystem::path &file, FileSystem &files = SystemFiles());

class ProgramDocument {
 public:
  // `listing` and `host` outlive the document. `files` is the seam for tests.
  ProgramDocument(ProgramListing &listing, DocumentHost &host, FileSystem &files = SystemFiles());

  // Ctrl+O: asks about unsaved changes, then for a file, and opens it.
  void OpenCommand();
  // A file dropped on the window, or named on the command line: asks about
  // unsaved changes, then opens it.
  void OpenFileCommand(const std::filesystem::path &file);
  // Ctrl+S: saves to the open file, or asks for a name when there is none.
  // True when the program was saved.
  bool SaveCommand();
  // Ctrl+Shift+S: asks for a name and saves there; true when saved.
  bool SaveAsCommand();
  // Ctrl+E: asks for a name and writes the listing text there, as the text
  // view shows it right after it is chosen.
  void ExportListingCommand();
  // The window is about to close: asks when the program has unsaved changes.
  // Speichern saves (asking for a name when none is known) and allows the
  // close only when the save succeeded; Verwerfen allows it; Abbrechen and a
  // cancelled file dialog refuse it. True when the window may close.
  bool CloseRequested();
  // "Neues Programm": asks about unsaved changes as CloseRequested does, and
  // when that allows it, NewProgram, and the program is no longer the open
  // file's, so that the next save asks for a name. An unchanged or empty
  // program is emptied without a question.
  void NewProgramCommand();
  // To be called after every other change of the program (appends, deletes):
  // tells the host the caption when it changed.
  void ProgramEdited();

  // Reads `file` and, when it is a good program file, rebuilds the program
  // from it (asking nothing); otherwise shows why and changes nothing.
  bool Open(const std::filesystem::path &file);
  // Saves the program as `file` (asking nothing); shows why on failure.
  bool SaveAs(const std::filesystem::path &file);

  // A non-empty program whose bytes differ from those last saved or opened.
  bool IsChanged() const;
  std::string WindowCaption() const;
  const std::optional<std::filesystem::path> &File() const { return file_; }

 private:
  bool MayDiscardChanges();
  void RefreshCaption();

  ProgramListing &listing_;
  DocumentHost &host_;
  FileSystem &files_;
  std::optional<std::filesystem::path> file_;
  std::vector<std::uint8_t> savedBytes_;
  std::string shownCaption_;
};

}  // namespace opgrid::editor

#endif  // OPGRID_EDITOR_PROGRAM_DOCUMENT_H
