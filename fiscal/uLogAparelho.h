#pragma once
// TfrmLogAparelho: the SAT device's log, extracted by the settings screen into a text file, shown read-only.
#include "settings_print/ServicosConfiguracao.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace fiscal {

class TfrmLogAparelho : public QDialog {
    Q_OBJECT
public:
    // Loads the file into the memo and scrolls to its end.
    explicit TfrmLogAparelho(QWidget *owner, const QString &arquivo);

    QPlainTextEdit *mmoLog;
    QToolButton *btCopiarTudo, *btSair;

    void btCopiarTudoClick();
};

// The viewer the settings screen opens after extracting the log.
class VisualizadorLogAparelho : public settings_print::VisualizadorLogSAT {
public:
    void mostra(const QString &arquivo) override;
};

} // namespace fiscal
