// The wizard's message box for each question of a run: its buttons and icon (the caption and
// text are the question's own, run/Question.h), and what the box's answer means.
#pragma once

#include "run/Question.h"

// wxMessageBox's style: the buttons and the icon.
long QuestionBoxStyle(Question question);
// A box's wxYES, wxNO, wxOK or wxCANCEL as the run's answer; anything else is Cancel.
Answer AnswerFromBox(int boxAnswer);
