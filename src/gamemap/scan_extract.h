#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/scan.h"
#include "platform/os.h"

class InputFile;
class OutputSink;

// gamemap --extract: each game image found written to the folder as
// STEM@OFFSET.gam, its extent byte for byte out of the input the scan
// reads, never over a file that exists. Each is written whole before it has
// its name: a name never stands for a file half written. One extraction
// serves every input of a run, so that the inputs' names stay apart.
class ImageExtraction : public CandidateReport {
public:
    // note hears what went wrong with a file, one message each.
    ImageExtraction(OutputSink& out, const EngineTable& engines, const std::string& folder,
                    std::function<void(const std::string&)> note);

    // The input whose images come next, under the name it was given.
    void begin(const std::string& file_name, const InputFile& input);
    void candidate(const Candidate& candidate) override;
    // Once the disk is full (or the folder cannot be made) nothing more is
    // written: the scan, and the run, end there. So once the listing's own
    // output has failed.
    bool stopped() const override;
    bool ended() const { return ended_; }

    // The worst status: 1 for a file refused, 2 for one that could not be
    // written.
    int status() const { return status_; }

private:
    bool copy(const std::string& path, const Candidate& candidate);
    void cannot_write(const std::string& path, int error);

    OutputSink& out_;
    const EngineTable& engines_;
    std::string folder_;       // as it was given
    std::string folder_path_;  // the folder with a separator at its end
    std::string file_name_;
    const InputFile* input_ = nullptr;
    std::string stem_;
    // The stems the run's inputs have taken, and which file took each.
    std::vector<std::pair<std::string, os::FileIdentity>> stems_;
    std::function<void(const std::string&)> note_;
    bool folder_made_ = false;
    bool ended_ = false;
    int status_ = 0;
};

// The file's name without its folder and without its last extension.
std::string file_stem(const std::string& file_name);
