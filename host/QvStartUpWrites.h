#pragma once
// What a project's start-up actions (the initialize panels' actions, done whenever a project is
// started in runtime) wrote into it, kept apart from what the project holds: a save stores the
// project as it was before them, with every change made since them (an assignment, a property page).
#include <string>

class TQvStartUpWrites {
public:
    // The project text before the start-up actions and after them.
    void Take(std::string Before, std::string After);
    void Clear();
    // The text to save of a project whose text is Now: each line that the start-up actions changed
    // and nothing changed since reads as it was before them. Where the lines no longer pair up (a
    // panel added or removed since the start), Now as it is.
    std::string ToSave(const std::string& Now) const;

private:
    std::string FBefore;
    std::string FAfter;
};
