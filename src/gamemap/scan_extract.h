#pragma once

#include <functional>
#include <string>

#include "image/scan.h"

class OutputSink;

// gamemap --extract: each game image found written to the folder as
// STEM@OFFSET.gam, its extent byte for byte, never over a file that exists.
class ImageExtraction : public CandidateReport {
public:
    // note hears what went wrong with a file, one message each.
    ImageExtraction(OutputSink& out, const EngineTable& engines, const std::string& folder,
                    std::function<void(const std::string&)> note);

    // The file whose images come next.
    void begin(const std::string& file_name);
    void candidate(const Candidate& candidate) override;

    // The worst status: 1 for a file refused, 2 for one that could not be
    // written.
    int status() const { return status_; }

private:
    bool copy(const std::string& path, const Candidate& candidate);

    OutputSink& out_;
    const EngineTable& engines_;
    std::string folder_path_;  // the folder with a separator at its end
    std::string file_name_;
    std::string stem_;
    std::function<void(const std::string&)> note_;
    int status_ = 0;
};

// The file's name without its folder and without its last extension.
std::string file_stem(const std::string& file_name);
