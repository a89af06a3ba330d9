// Builds one blank database file from SQL source files, in the order given.
// Usage: mkblankdb OUTPUT SOURCE.sql...
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

static bool runFile(sqlite3 *db, const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkblankdb: cannot read %s\n", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    char *err = nullptr;
    if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "mkblankdb: %s: %s\n", path, err ? err : "error");
        sqlite3_free(err);
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkblankdb OUTPUT SOURCE.sql...\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path tmp = out.string() + ".part";
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    fs::remove(tmp, ec);

    sqlite3 *db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "mkblankdb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    bool ok = sqlite3_exec(db, "PRAGMA journal_mode=DELETE; BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 2; ok && i < argc; ++i)
        ok = runFile(db, argv[i]);
    ok = ok && sqlite3_exec(db, "COMMIT; VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
        fs::remove(tmp, ec);
        return 1;
    }
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "mkblankdb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
