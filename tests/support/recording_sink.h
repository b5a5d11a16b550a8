// A sink that keeps every file a walk hands it, in the order it came, for a test to look at.
#pragma once

#include <functional>
#include <vector>

#include "listing/listed_file.h"
#include "text/strings.h"

struct RecordingSink : ListedFileSink {
    std::vector<ListedFile> files;
    // Runs after each file is kept (a test acts at the nth file).
    std::function<void()> afterAdd;

    void Add(ListedFile&& file) override {
        files.push_back(std::move(file));
        if (afterAdd) afterAdd();
    }

    template <typename Field>
    StringList Texts(Field field) const {
        StringList texts;
        for (const ListedFile& file : files) texts.push_back(file.*field);
        return texts;
    }
    StringList Paths() const { return Texts(&ListedFile::path); }
    StringList DateTexts() const { return Texts(&ListedFile::dateText); }
    StringList Digests() const { return Texts(&ListedFile::digest); }
    std::vector<FileFacts> Facts() const {
        std::vector<FileFacts> facts;
        for (const ListedFile& file : files) facts.push_back(file.facts);
        return facts;
    }
};
