#pragma once
#include <string>

// Whether a device node is there, for a loop that asks before every step:
// the answer of access(path, F_OK), mostly without a path lookup. While the
// node it found last stays linked, one fstat of a held handle says so; once
// that node is gone (or was never found) the path is looked up again, so a
// node made anew under the same name counts as there. A node renamed away
// counts as there until it is unlinked (device nodes are not renamed).
// One thread's: it is not safe to share.
class NodePresence {
public:
    explicit NodePresence(std::string hostPath);
    ~NodePresence();
    NodePresence(const NodePresence&) = delete;
    NodePresence& operator=(const NodePresence&) = delete;

    bool Present();

private:
    std::string path_;
    int fd_ = -1;  // O_PATH handle of the node found last
};
