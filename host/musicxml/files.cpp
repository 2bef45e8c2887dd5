/*
 * Moves score text between disk and a caller's function, plain or zipped as the name's ending
 * decides. On reading, the caller pulls pieces from a source until it returns 0; the source refers
 * to a file or archive that is open only during that call, so it must not be kept. On writing, the
 * text goes to new files beside the target, and only a finished one is renamed over it. Failures
 * found on the way become ScoreError with the path the caller gave.
 */
#include "host/musicxml/files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <tinyxml2.h>
#include <vector>

#include "host/musicxml/report.h"

namespace musicxml {
namespace {

constexpr const char* ContainerPath = "META-INF/container.xml";
constexpr const char* ScoreInArchive = "score.musicxml";

// Shifts only ASCII capitals, 'A' (65) to 'a' (97), so the other bytes of a UTF-8 path pass
// unchanged.
std::string Lowercase(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character + 32);
    }
    return text;
}

// Closes without writing, which suits an archive that is only read; WriteCompressed holds a raw
// pointer because it must see the result of zip_close.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

// Hands the member to `read` piece by piece; a member shorter or longer than the archive says,
// or whose check sum fails, is truncated.
void ReadMember(zip_t* archive, const std::string& path, const std::string& member,
                const ReadText& read) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A stat can succeed without knowing the size, and the reads below are measured against it.
    if (zip_stat(archive, member.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        throw ScoreError(path, {}, "the archive holds no " + member);
    }
    Member file(zip_fopen(archive, member.c_str(), 0));
    if (!file) throw ScoreError(path, {}, "cannot open " + member + " in the archive");
    zip_uint64_t total = 0;
    read([&](char* buffer, std::size_t size) -> std::size_t {
        zip_int64_t got = zip_fread(file.get(), buffer, size);
        // With a stated size of 100, a piece that brings the total to 101 throws, and so does an
        // end of data at 60; an end at exactly 100 returns 0 and stops the reader. A failed check
        // sum arrives as a negative count.
        if (got < 0 || total + static_cast<zip_uint64_t>(got) > stat.size ||
            (got == 0 && total != stat.size)) {
            throw ScoreError(path, {}, member + " in the archive is truncated");
        }
        total += static_cast<zip_uint64_t>(got);
        return static_cast<std::size_t>(got);
    });
}

std::string MemberText(zip_t* archive, const std::string& path, const std::string& member) {
    std::string text;
    ReadMember(archive, path, member, [&text](const xmlstream::TextSource& source) {
        char buffer[4096];
        while (std::size_t got = source(buffer, sizeof buffer)) text.append(buffer, got);
    });
    return text;
}

std::string RootFileOf(const std::string& path, const std::string& container) {
    tinyxml2::XMLDocument document;
    if (document.Parse(container.c_str(), container.size()) != tinyxml2::XML_SUCCESS) {
        throw ScoreError(path, {}, std::string(ContainerPath) + " is not XML");
    }
    // A missing element gives null at each step down, so one check at the end covers them all. The
    // first rootfile is taken.
    const tinyxml2::XMLElement* rootfiles =
        document.RootElement() ? document.RootElement()->FirstChildElement("rootfiles") : nullptr;
    const tinyxml2::XMLElement* rootfile =
        rootfiles ? rootfiles->FirstChildElement("rootfile") : nullptr;
    const char* fullPath = rootfile ? rootfile->Attribute("full-path") : nullptr;
    if (fullPath == nullptr) throw ScoreError(path, {}, "the container names no score");
    return fullPath;
}

void ReadCompressed(const std::string& path, const ReadText& read) {
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw ScoreError(path, {}, "not a compressed MusicXML file (no zip archive)");
    // The container is read first because only it tells which member is the score; the name need
    // not be the one written here.
    std::string container = MemberText(archive.get(), path, ContainerPath);
    ReadMember(archive.get(), path, RootFileOf(path, container), read);
}

void ReadPlain(const std::string& path, const ReadText& read) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScoreError(path, {}, "cannot read the file");
    read([&](char* buffer, std::size_t size) -> std::size_t {
        in.read(buffer, static_cast<std::streamsize>(size));
        // Reaching the end sets the fail bit too, so only bad() marks an error. The last piece
        // comes back short, and the next call returns 0.
        if (in.bad()) throw ScoreError(path, {}, "cannot read the file");
        return static_cast<std::size_t>(in.gcount());
    });
}

std::string ContainerText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container>\n  <rootfiles>\n    <rootfile full-path=\"" +
           std::string(ScoreInArchive) +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n  </rootfiles>\n"
           "</container>\n";
}

// Takes over the source: the archive owns it after a successful add, and a failed add frees it
// here. A null source counts as failure, so callers can pass a new source unchecked.
bool Added(zip_t* archive, const char* name, zip_source_t* source, bool stored) {
    if (source == nullptr) return false;
    zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    if (stored)
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    return true;
}

// The final 0 leaves the text with the caller, and libzip reads it only in zip_close, so the
// string must live until then.
bool AddMember(zip_t* archive, const char* name, const std::string& text, bool stored) {
    return Added(archive, name, zip_source_buffer(archive, text.data(), text.size(), 0), stored);
}

// The score comes from the file that holds its text (length -1: all of it), read as the archive
// is written.
// The mimetype member comes first and uncompressed, as the container format asks.
void WriteCompressed(const std::string& path, const std::string& temporary,
                     const std::string& scoreFile) {
    int error = 0;
    // NewFileBeside has already made this file, empty; truncating starts a new archive in its
    // place.
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw ScoreError(path, {}, "cannot create the archive");
    const std::string mimetype = "application/vnd.recordare.musicxml";
    const std::string container = ContainerText();
    bool added =
        AddMember(archive, "mimetype", mimetype, true) &&
        AddMember(archive, ContainerPath, container, false) &&
        Added(archive, ScoreInArchive, zip_source_file(archive, scoreFile.c_str(), 0, -1), false);
    // zip_close is what reads the sources and writes the file. When it fails the archive stays
    // open, so the discard is needed there as well as after a failed add.
    if (!added || zip_close(archive) != 0) {
        zip_discard(archive);
        throw ScoreError(path, {}, "cannot write the archive");
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Large pieces: the printer writes an element in several small ones.
constexpr std::size_t WriteBufferSize = 1 << 20;

void WritePlain(const std::string& path, const std::string& temporary, const WriteText& write) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(temporary.c_str(), "wb"));
    if (!out) throw ScoreError(path, {}, "cannot write the file");
    std::setvbuf(out.get(), nullptr, _IOFBF, WriteBufferSize);
    write(out.get());
    // Earlier failed writes stay in the stream's error flag, and the flush brings out those still
    // buffered. Both are asked now, since the stream cannot be used after closing.
    bool written = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    // release() keeps the deleter from closing the stream again, and the close stands first in the
    // condition so that it happens even after a failed write.
    if (std::fclose(out.release()) != 0 || !written) {
        throw ScoreError(path, {}, "cannot write the file");
    }
}

// Also runs while another error is being handled, which a failed removal must not replace. An
// empty path means no file was made.
void RemoveQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!file.empty()) std::filesystem::remove(file, ignored);
}

// A new file beside the target, made here so that no file is taken over: a fixed name could be
// the user's own file or another output's.
std::filesystem::path NewFileBeside(const std::filesystem::path& target, const std::string& path) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        // song.mxl becomes, for example, song.mxl.0012ab3f.part.
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        std::filesystem::path candidate = target;
        candidate += suffix;
        // O_EXCL checks and creates in one step, so a taken name fails with EEXIST and another is
        // drawn.
        int file = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            return candidate;
        }
        // Other errors, such as a missing folder, would meet the next name too.
        if (errno != EEXIST) break;
    }
    throw ScoreError(path, {}, "cannot write the file");
}

}  // namespace

bool IsCompressedName(const std::string& path) {
    std::string lower = Lowercase(path);
    // The length check keeps size() - 4 from wrapping around on shorter names.
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mxl") == 0;
}

void ReadScoreText(const std::string& path, const ReadText& read) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw ScoreError(path, {}, "no such file");
    }
    if (IsCompressedName(path)) {
        ReadCompressed(path, read);
    } else {
        ReadPlain(path, read);
    }
}

std::string ReadScoreFile(const std::string& path) {
    std::string text;
    ReadScoreText(path, [&text](const xmlstream::TextSource& source) {
        std::vector<char> buffer(1 << 16);
        while (std::size_t got = source(buffer.data(), buffer.size())) {
            text.append(buffer.data(), got);
        }
    });
    return text;
}

void WriteScoreText(const std::string& path, const WriteText& write) {
    std::filesystem::path target(path);
    // Declared outside the try so that the catch blocks can remove whatever was made by then.
    std::filesystem::path temporary;
    std::filesystem::path text;
    try {
        temporary = NewFileBeside(target, path);
        if (IsCompressedName(path)) {
            text = NewFileBeside(target, path);
            WritePlain(path, text.string(), write);
            WriteCompressed(path, temporary.string(), text.string());
            RemoveQuietly(text);
        } else {
            WritePlain(path, temporary.string(), write);
        }
        // Both names lie in one folder, so this is a replacement in one step; a failure before it
        // leaves the old file as it was.
        std::filesystem::rename(temporary, target);
    } catch (const std::filesystem::filesystem_error& error) {
        RemoveQuietly(temporary);
        RemoveQuietly(text);
        throw ScoreError(path, {}, std::string("cannot replace the file: ") + error.what());
    } catch (...) {
        RemoveQuietly(temporary);
        RemoveQuietly(text);
        throw;
    }
}

void WriteScoreFile(const std::string& path, const std::string& xml) {
    // The count is not checked here because WritePlain finds a short write in the stream's error
    // flag.
    WriteScoreText(path, [&xml](std::FILE* out) { std::fwrite(xml.data(), 1, xml.size(), out); });
}

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    // An error, such as neither path existing, gives false rather than an exception.
    return std::filesystem::equivalent(first, second, error);
}

}  // namespace musicxml
