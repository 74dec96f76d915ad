// The message boxes of the run's questions.
#include "wizard/QuestionBoxes.h"

#include <wx/defs.h>

long QuestionBoxStyle(Question question) {
  switch (question) {
    case Question::RetryModule:
    case Question::AdapterGoneModule:
    case Question::AdapterStillGoneModule:
      return wxYES_NO | wxCANCEL | wxICON_ERROR;
    // The main firmware cannot be skipped: without it the unit does not start.
    case Question::RetryMain:
    case Question::AdapterGoneMain:
    case Question::AdapterStillGoneMain:
      return wxOK | wxCANCEL | wxICON_ERROR;
    case Question::SettingsNotSaved:
    case Question::SettingsCut:
      return wxYES_NO | wxICON_WARNING;
    case Question::RestoreBackup:
    case Question::RestoreOlderBackup:
    case Question::LumoraStart:
      return wxYES_NO | wxICON_QUESTION;
    case Question::BackupDamaged:
      return wxOK | wxICON_WARNING;
  }
  return wxOK;
}

Answer AnswerFromBox(int boxAnswer) {
  switch (boxAnswer) {
    case wxYES:
    case wxOK:
      return Answer::Yes;
    case wxNO:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}
