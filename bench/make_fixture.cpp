// Writes the benchmark's front-end stand-in: a 7.7 MB incompressible "song" (the size of the
// real music file), a 170 KB script-like text (the size of the largest real script) and a page.
// Deterministic, so the packed bundle is the same on every machine.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tidewisp-bench-fixture <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder / "_quarn/static/chunks");
    std::mt19937_64 random(20261215);

    std::string song = "ID3\x04";
    song.resize(7681581);
    for (std::size_t i = 4; i < song.size(); ++i) {
        song[i] = static_cast<char>(random());
    }

    const char* words[] = {"function", "const",   "return", "document", "getElementById",
                           "siteGrid", "await",   "fetch",  "=>",       "{",
                           "}",        "(",       ")",      ";\n",      "let",
                           "if",       "else",    "this",   "props",    "children",
                           "0x1f",     "\"div\"", "null",   "true",     "convo"};
    std::string script = "\"use strict\";\n";
    while (script.size() < 172831) {
        script += words[random() % std::size(words)];
        script += ' ';
    }
    script.resize(172831);

    const std::string page =
        "<!DOCTYPE html>\n<html><body><main id=\"siteGrid\">bench</main></body></html>\n";
    const std::pair<const char*, const std::string*> files[] = {
        {"brooksong.mp3", &song},
        {"_quarn/static/chunks/large.js", &script},
        {"index.html", &page}};
    for (const auto& [name, content] : files) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
        if (!out) {
            std::fprintf(stderr, "tidewisp-bench-fixture: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
