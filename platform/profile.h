#pragma once
// INI (profile) files: the options file and its hand-written sections.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// A small reader/writer over one INI file: each call reads or writes the file.
// Writes throw KError "Unable to write to <path>" when the file cannot be
// written; the file then stays as it was.
class TIniFile {
  public:
    explicit TIniFile(const QString& fileName);
    QString FileName() const { return file_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Signed 32-bit: blanks, sign, decimal or "$"/"0x" hex; def otherwise.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

  private:
    QString file_;
};

// The same over a file read once: reads come from the bytes read at the
// first read, writes are kept until UpdateFile() sets them all in one write.
class TMemIniFile {
  public:
    explicit TMemIniFile(const QString& fileName);
    QString FileName() const { return file_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Reads the file afresh, sets every entry written since the last update in
    // order, and replaces the file once; throws as TIniFile's writes do, with
    // the file unchanged and the entries kept for another try.
    void UpdateFile();

  private:
    struct Entry {
        QByteArray section, key, value;
    };
    QString file_;
    mutable std::optional<QByteArray> text_;
    // Sections already looked up in text_, with where their lines start.
    mutable std::vector<std::pair<QByteArray, qsizetype>> sections_;
    std::vector<Entry> pending_;
    bool unstorable_ = false;
};

// The integer rule above, exposed for its own tests; false when text is not one.
bool readProfileInteger(const QString& text, int& value);
