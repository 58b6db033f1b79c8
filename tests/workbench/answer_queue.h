#pragma once

// The operator's Yes/No answers given by a test: each question is recorded, and answered from the
// queue while it holds answers, with Yes after that.

#include <QString>
#include <QStringList>

#include <deque>

inline bool AnswerFromQueue(QStringList& Asked, std::deque<bool>& Answers, const QString& Text) {
    Asked.append(Text);
    if (Answers.empty())
        return true;
    const bool Answer = Answers.front();
    Answers.pop_front();
    return Answer;
}
