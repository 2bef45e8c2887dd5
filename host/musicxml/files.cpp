#include "host/musicxml/files.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <tinyxml2.h>

#include "host/musicxml/report.h"

namespace musicxml {
namespace {

constexpr const char* ContainerPath = "META-INF/container.xml";
constexpr const char* ScoreInArchive = "score.musicxml";

std::string Lowercase(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character + 32);
    }
    return text;
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::string ReadMember(zip_t* archive, const std::string& path, const std::string& member) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, member.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        throw ScoreError(path, {}, "the archive holds no " + member);
    }
    zip_file_t* file = zip_fopen(archive, member.c_str(), 0);
    if (file == nullptr) throw ScoreError(path, {}, "cannot open " + member + " in the archive");
    std::string text(stat.size, '\0');
    zip_int64_t read = zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        throw ScoreError(path, {}, member + " in the archive is truncated");
    }
    return text;
}

std::string RootFileOf(const std::string& path, const std::string& container) {
    tinyxml2::XMLDocument document;
    if (document.Parse(container.c_str(), container.size()) != tinyxml2::XML_SUCCESS) {
        throw ScoreError(path, {}, std::string(ContainerPath) + " is not XML");
    }
    const tinyxml2::XMLElement* rootfiles =
        document.RootElement() ? document.RootElement()->FirstChildElement("rootfiles") : nullptr;
    const tinyxml2::XMLElement* rootfile =
        rootfiles ? rootfiles->FirstChildElement("rootfile") : nullptr;
    const char* fullPath = rootfile ? rootfile->Attribute("full-path") : nullptr;
    if (fullPath == nullptr) throw ScoreError(path, {}, "the container names no score");
    return fullPath;
}

std::string ReadCompressed(const std::string& path) {
    int error = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive) throw ScoreError(path, {}, "not a compressed MusicXML file (no zip archive)");
    std::string container = ReadMember(archive.get(), path, ContainerPath);
    return ReadMember(archive.get(), path, RootFileOf(path, container));
}

std::string ContainerText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container>\n  <rootfiles>\n    <rootfile full-path=\"" +
           std::string(ScoreInArchive) +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n  </rootfiles>\n"
           "</container>\n";
}

bool AddMember(zip_t* archive, const char* name, const std::string& text, bool stored) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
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

// The mimetype member comes first and uncompressed, as the container format asks.
void WriteCompressed(const std::string& path, const std::string& temporary,
                     const std::string& xml) {
    int error = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw ScoreError(path, {}, "cannot create the archive");
    const std::string mimetype = "application/vnd.recordare.musicxml";
    const std::string container = ContainerText();
    bool added = AddMember(archive, "mimetype", mimetype, true) &&
                 AddMember(archive, ContainerPath, container, false) &&
                 AddMember(archive, ScoreInArchive, xml, false);
    if (!added || zip_close(archive) != 0) {
        zip_discard(archive);
        throw ScoreError(path, {}, "cannot write the archive");
    }
}

void WritePlain(const std::string& path, const std::string& temporary, const std::string& xml) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
    out.close();
    if (!out) throw ScoreError(path, {}, "cannot write the file");
}

}  // namespace

bool IsCompressedName(const std::string& path) {
    std::string lower = Lowercase(path);
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mxl") == 0;
}

std::string ReadScoreFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw ScoreError(path, {}, "no such file");
    }
    if (IsCompressedName(path)) return ReadCompressed(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw ScoreError(path, {}, "cannot read the file");
    return text.str();
}

void WriteScoreFile(const std::string& path, const std::string& xml) {
    std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".part";
    try {
        if (IsCompressedName(path)) {
            WriteCompressed(path, temporary.string(), xml);
        } else {
            WritePlain(path, temporary.string(), xml);
        }
        std::filesystem::rename(temporary, target);
    } catch (const std::filesystem::filesystem_error& error) {
        std::filesystem::remove(temporary);
        throw ScoreError(path, {}, std::string("cannot replace the file: ") + error.what());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error);
}

}  // namespace musicxml
