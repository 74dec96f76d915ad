// The console loader's own words for what the run asks and advises. The run's questions
// (run/Question.h) are written for the wizard's message boxes and their buttons ("Press Yes
// to retry"), its advice for the wizard's pages ("press Previous to try again"); at a
// terminal the answers are typed, and a script reads the log. Here each question has the
// console's text, in English as all the console prints, made from the question's facts, with
// the words that answer it and the option that answers it when nobody is at a terminal.
#pragma once

#include <wx/string.h>

#include "run/Question.h"

// The answers a question takes at the terminal (their first letters are typed).
enum class ConsoleChoices { kRetrySkipCancel, kRetryCancel, kYesNo, kNotice };
// The option that answers it when nobody is at a terminal.
enum class ConsolePolicy { kNone, kOnError, kRestoreBackup, kLumoraStart };

struct ConsoleQuestion {
  Question question;
  ConsoleChoices choices;
  ConsolePolicy policy;
  const char* text;  // with the facts' placeholders (FillQuestionFacts) and the console's own
};

const ConsoleQuestion& ConsoleQuestionFor(Question question);
// The question's whole text as the console prints it, facts filled in, without the prompt.
wxString ConsoleQuestionText(Question question, const QuestionFacts& facts);

// Advice written for the wizard's pages, whose way back is the Previous button, worded for
// a console loader that is simply started again.
wxString ConsoleAdvice(wxString text);
