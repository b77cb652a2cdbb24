#pragma once
// TFMsped ("Gera SPED FISCAL"): the monthly SPED EFD ICMS/IPI file of the current company, blocks 0, C and H.
#include "core/uModelo.h"

#include <QDate>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace core {
class Connection;
}

namespace invoices {

struct ParametrosSped {
    int empresa = 1;
    int mes = 1, ano = 2026;
    QString pasta;                                   // created when missing
    QString arquivo = QStringLiteral("SpedFiscal.TXT");
    QChar perfil = QLatin1Char('A');                  // A, B or C
    int finalidade = 0;                               // 0 original, 1 substitute
    bool versaoAtual = true;                          // the newest layout valid for the period
    QString motivoInventario = QStringLiteral("01");
    QString conta;                                    // account code of the inventory lines
    bool inventarioSemEstoque = false;
    bool inventarioPeriodo = false;
};

// The layout code of the period (the published version table).
QString CodigoVersaoSped(const QDate &inicio, const QDate &fim, bool versaoAtual);
// The supplier's exit CFOP as the entry CFOP: 5 -> 1, 6 -> 2, 3 stays, then 1405 -> 1403 and 1929 -> 1653;
// a CFOP with any other first digit is kept as stored.
QString ConverteCfopEntrada(const QString &cfop);
// CST_ICMS of the file: the origin 0 and the CST in two digits ("000", "020").
QString CstIcmsSped(int cst);
// A phone as the file asks it: the area code and the number, digits only (10 or 11 of them; a country code and
// a long-distance prefix taken off); empty when the text holds no such number.
QString TelefoneSped(const QString &telefone);
// Removes blanks, "-", ".", "/", ")", "(" and "?".
QString RetiraPontuacaoSped(const QString &s);

// Writes the file; `progresso` receives the progress texts.
void GeraSpedFiscal(core::Connection &c, const ParametrosSped &p,
                    const std::function<void(const QString &)> &progresso = {});

class TFMsped : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TFMsped(QWidget *owner = nullptr, const QDate &hoje = QDate::currentDate());

    QComboBox *cbMes, *cbAno, *CBPerfil, *CbArquivo, *CbMotivoIvent;
    QLineEdit *EDTPastaSalvar, *EDtNomeSalvar, *EdtConta;
    QCheckBox *chkVersaoAtual, *ChInventSemEsto, *ChInventPeri;
    QPushButton *gerar, *BitBtn1;

    ParametrosSped parametros() const;
    void gerarClick();
};

} // namespace invoices
