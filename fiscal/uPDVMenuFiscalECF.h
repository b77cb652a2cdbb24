#pragma once
// The fiscal printer's legal menu: X reading, Z reduction, fiscal memory readings (complete and simplified) by
// dates or counters, and the card terminal's administrative functions. The printer is switched on only for each
// command.
#include "platform/FiscalPrinter.h"
#include "platform/TefClient.h"

#include <QDialog>

#include <functional>
#include <memory>

class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace fiscal {

class TfrmPDVMenuFiscalECF : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPDVMenuFiscalECF(QWidget *owner = nullptr);
    ~TfrmPDVMenuFiscalECF() override;

    QPushButton *btnLeituraX = nullptr;
    QPushButton *btnReducaoZ = nullptr;
    QPushButton *btnLeituraMF = nullptr;
    QPushButton *btnLeituraMFS = nullptr;
    QPushButton *btnAdmTEF = nullptr;
    QPushButton *btnSair = nullptr;
    QRadioButton *rbData = nullptr;
    QRadioButton *rbCOO = nullptr;
    QDateEdit *edDataDe = nullptr;
    QDateEdit *edDataAte = nullptr;
    QSpinBox *edCOODe = nullptr;
    QSpinBox *edCOOAte = nullptr;

private:
    platform::FiscalPrinter &impressora();
    // Activates the printer, runs the command and deactivates it whatever happened; errors are shown.
    void executa(const std::function<void(platform::FiscalPrinter &)> &comando);
    void leituraX();
    void reducaoZ();
    void leituraMemoria(bool simplificada);
    void acoesTEF();

    std::shared_ptr<platform::FiscalPrinter> DAZuECF1;
    std::shared_ptr<platform::TefClient> DAZuTEFD1;
    int m_tipoTEF = 1;
    platform::ConfiguracaoECF m_configuracao; // read at creation
};

} // namespace fiscal
