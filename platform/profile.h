#pragma once
// INI (profile) files: the options file and its hand-written sections.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/profile_fileops.h"

// A small reader/writer over one INI file, the core of both INI classes
// below, which differ only in when a write reaches the file.
//
// Writes throw KError "Unable to write to <path>" when the file cannot be
// written; the file then stays as it was.
//
// The file is read as what it is: ANSI (Windows-1252) text, or UTF-8 or
// UTF-16 (either byte order) behind its byte-order mark, with LF, CR LF or
// CR line ends; a write keeps its encoding and line end. A file that is none
// of these (a NUL in ANSI text, broken UTF-8 or UTF-16) reads as empty and is
// never written: the write says so.
class ProfileFile {
  public:
    QString FileName() const { return file_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Signed 32-bit: blanks, sign, decimal or "$"/"0x" hex; def otherwise.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

  protected:
    enum class Writes {
        AtOnce,    // every call reads or writes the file
        OnUpdate,  // the file is read once; writes wait for update()
    };
    ProfileFile(const QString& fileName, ProfileFileOps& ops, Writes writes);
    ~ProfileFile() = default;
    // Reads the file afresh, sets every entry written since the last update in
    // order, and replaces the file once; throws as a write does. A deferred
    // write keeps its entries for another try; a write at once drops them.
    void update();

  private:
    struct Entry {
        QString section, key, value;
    };
    // The file's text as the INI code reads it: ANSI bytes, or UTF-8 for a
    // Unicode file.
    struct Text {
        QByteArray text;
        bool unicode = false;
        bool readable = true;
        // Sections already looked up, with where their lines start.
        std::vector<std::pair<QByteArray, qsizetype>> sections;
    };
    static Text load(const QString& file);
    static QString lookUp(Text& text, const QString& section, const QString& key,
                          const QString& def);

    QString file_;
    ProfileFileOps* ops_;
    Writes writes_;
    mutable std::optional<Text> text_;  // OnUpdate only
    std::vector<Entry> pending_;
};

// Each call reads or writes the file.
class TIniFile : public ProfileFile {
  public:
    explicit TIniFile(const QString& fileName, ProfileFileOps& ops = profilePosixFileOps())
        : ProfileFile(fileName, ops, Writes::AtOnce) {}
};

// The same over a file read once: reads come from the bytes read at the
// first read, writes are kept until UpdateFile() sets them all in one write.
class TMemIniFile : public ProfileFile {
  public:
    explicit TMemIniFile(const QString& fileName, ProfileFileOps& ops = profilePosixFileOps())
        : ProfileFile(fileName, ops, Writes::OnUpdate) {}
    // Reads the file afresh, sets every entry written since the last update in
    // order, and replaces the file once; throws as TIniFile's writes do, with
    // the file unchanged and the entries kept for another try.
    void UpdateFile() { update(); }
};

// The integer rule above, exposed for its own tests; false when text is not one.
bool readProfileInteger(const QString& text, int& value);
