// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Runs every file of the given corpus folders (or single files) through the fuzz
// target, so that each build with any compiler replays the seeds and every input a
// fuzzing run once found to crash and that was then added to the corpus. Each input
// runs several times in a row: a target that keeps something from one run to the
// next (a cache, a static) shows it here, not only in a long fuzzing run.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

constexpr int RunsPerInput = 4;

bool replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const QByteArray input = file.readAll();
    for (int run = 0; run < RunsPerInput; ++run) {
        // A fresh copy each time, as the fuzzer hands each input over: a target that
        // wrote into it would otherwise be handed its own writing.
        const QByteArray copy(input.constData(), input.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(copy.constData()), std::size_t(copy.size()));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            const QDir folder(path);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                files.append(folder.filePath(name));
        } else {
            files.append(path);
        }
        for (const QString &file : std::as_const(files)) {
            if (!replay(file))
                return 1;
            ++replayed;
        }
    }
    // An empty or misnamed corpus would otherwise pass without testing anything.
    if (replayed == 0) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    std::printf("replayed %d inputs, %d times each\n", replayed, RunsPerInput);
    return 0;
}
