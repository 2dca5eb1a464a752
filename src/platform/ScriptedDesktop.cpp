/*
 * Plays the display's part from queues filled in advance: each request is recorded, then takes the
 * front answer or action of its queue, or falls back to a default when that queue is empty. Save
 * and single-open dialogs share one queue of answers.
 */
#include "platform/ScriptedDesktop.h"

#include "platform/Form.h"

namespace platform {

int ScriptedDesktop::ShowMessage(const Message& message)
{
    m_boxes.push_back(message);
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // With no answer left, a Yes/No box gets Yes and any other box gets OK.
    return message.buttons == Buttons::YesNo ? mrYes : mrOk;
}

int ScriptedDesktop::ShowModal(Form& form)
{
    m_shownForms.push_back(&form);
    form.PrepareModal();
    // The show handler runs as it would on a real display, before the scripted action.
    form.RunShowHandler();
    if (m_actions.empty())
        return mrCancel;
    FormAction action = std::move(m_actions.front());
    m_actions.pop_front();
    action(form);
    // An action that sets no result counts as closing the form, so Cancel.
    return form.ModalResult() == mrNone ? mrCancel : form.ModalResult();
}

QString ScriptedDesktop::SaveFileName(const QString& caption, const QString& defaultPath,
                                      const QString& filter)
{
    m_fileDialogs.push_back({caption, defaultPath, filter});
    if (m_fileAnswers.empty())
        return defaultPath;
    const QString answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

QString ScriptedDesktop::OpenFileName(const QString& caption, const QString& defaultPath,
                                      const QString& filter)
{
    return SaveFileName(caption, defaultPath, filter);
}

QStringList ScriptedDesktop::OpenFileNames(const QString&, const QString&)
{
    if (m_openAnswers.empty())
        return {};
    const QStringList answer = m_openAnswers.front();
    m_openAnswers.pop_front();
    return answer;
}

bool ScriptedDesktop::ChoosePrinter(QPrinter& printer)
{
    // Counted even when no action is left and the choice is cancelled.
    ++m_printerChoices;
    if (m_printerActions.empty())
        return false;
    PrinterAction action = std::move(m_printerActions.front());
    m_printerActions.pop_front();
    return action(printer);
}

void ScriptedDesktop::Clear()
{
    m_boxes.clear();
    m_shownForms.clear();
    m_answers.clear();
    m_actions.clear();
    m_fileDialogs.clear();
    m_fileAnswers.clear();
    m_openAnswers.clear();
    m_printerActions.clear();
    m_printerChoices = 0;
}

} // namespace platform
