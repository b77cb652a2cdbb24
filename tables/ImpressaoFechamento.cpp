/*
 * Builds the order-number ticket in two forms, and the customer block of the receipt.
 * ImprimePainelSenha reads the print mode and either sends the text of TextoPainelSenha to the POS
 * printer or prints the report of repPainelSenha. Both forms carry the company name and the
 * COMANDA line, so a change of content has to be made in both.
 */
#include "tables/ImpressaoFechamento.h"

#include "core/Projeto.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"

namespace tables {

namespace chaves = settings_print::chaves;

QString TextoPainelSenha(const QString &fantasia, const QString &numero)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("</zera>") + crlf + QStringLiteral("</linha_dupla>") + crlf + QStringLiteral("</fn></ce><n>") + fantasia + crlf
           + crlf + QStringLiteral("<e>COMANDA: ") + numero + crlf + crlf + QStringLiteral("</n></e></ae></linha_dupla>") + crlf
           + QStringLiteral("</corte_total>");
}

std::unique_ptr<reports::Report> repPainelSenha(const QString &fantasia, const QString &numero)
{
    auto r = settings_print::RelatorioBobina(QStringLiteral("Senha ") + numero,
                                             {settings_print::LinhaBobina{QStringLiteral("lbEmpresa"), fantasia, true},
                                              settings_print::LinhaBobina{QStringLiteral("lbSenha"), QStringLiteral("COMANDA: ") + numero, true}});
    // The name must match the one given to the line above; if no Label is found the cast gives
    // null and the type size stays as built.
    if (auto *senha = dynamic_cast<reports::Label *>(r->find(QStringLiteral("lbSenha"))))
        senha->font.size = 24;
    return r;
}

bool ImprimePainelSenha(const QString &numero)
{
    const QString fantasia = core::RecProj().sEmpFantasia;
    if (chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos)
        return settings_print::ImprimirTextoPOS(QStringLiteral("CAIXA"), TextoPainelSenha(fantasia, numero));
    auto rep = repPainelSenha(fantasia, numero);
    reports::PrintJob job;
    job.printerName = chaves::CAMIMPCAIXA.ler();
    job.title = rep->title;
    job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    reports::printTarget().print(rep->prepare(), job);
    // This path answers true whenever print returns, while the text path passes on the result of
    // ImprimirTextoPOS.
    return true;
}

QString TemCliente(const QString &nome, const QString &cpf, const QString &endereco, const QString &bairro, const QString &telefone)
{
    if (nome.trimmed().isEmpty())
        return {};
    QString t = QStringLiteral("Cliente: ") + nome;
    if (!cpf.trimmed().isEmpty())
        t += QStringLiteral("\r\nCPF: ") + cpf;
    // The district is nested under the address and is left out without one: address "Rua A" with
    // district "Centro" gives "Endereço: Rua A, Centro".
    if (!endereco.trimmed().isEmpty()) {
        t += QStringLiteral("\r\nEndereço: ") + endereco;
        if (!bairro.trimmed().isEmpty())
            t += QStringLiteral(", ") + bairro;
    }
    if (!telefone.trimmed().isEmpty())
        t += QStringLiteral("\r\nFone: ") + telefone;
    // Keeps the first 1000 characters, so an overlong block loses its end, where the phone stands.
    return t.left(1000);
}

} // namespace tables
