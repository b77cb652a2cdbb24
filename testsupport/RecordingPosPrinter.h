#pragma once
// A POS-printer driver that records instead of printing: settable column counts (normal, condensed,
// expanded), unsupported tags and an active flag; the layout arithmetic, the measures in dots (of the
// generic ESC/POS model, the print area from the normal columns), cut, QR and logo settings are the real
// driver's. Each activation and each print is recorded with its flags, copies and the
// buffer lines it took.
#include "platform/DAZuPosDevice.h"
#include "platform/DAZuPosPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

class RecordingPosPrinter : public platform::TDAZuPosPrinter {
public:
    struct Impressao {
        QStringList linhas; // the buffer entries, as written by the caller
        QString texto;
        bool pularLinha = false;
        bool decodificarTags = true;
        bool codificarPagina = true;
        int copias = 1;
    };

    RecordingPosPrinter(int normal = 48, int condensada = 64, int expandida = 24)
        : m_normal(normal), m_condensada(condensada), m_expandida(expandida)
    {
        setModelo(platform::ppEscPosEpson);
    }

    void setColunas(int normal, int condensada, int expandida)
    {
        m_normal = normal;
        m_condensada = condensada;
        m_expandida = expandida;
    }
    void setTagsNaoSuportadas(const QStringList &tags) { m_naoSuportadas = tags; }
    // The state a fresh driver has before any activation.
    void setAtivo(bool ativo) { m_ativoGravado = ativo; }
    // Off: Ativar is recorded but leaves the printer inactive (a port that does not open).
    void setAtivoNaAtivacao(bool ativa) { m_ativaNaAtivacao = ativa; }

    int ColunasFonteNormal() const override { return m_normal; }
    int ColunasFonteCondensada() const override { return m_condensada; }
    int ColunasFonteExpandida() const override { return m_expandida; }
    int Colunas() const override { return m_normal; }
    QStringList TagsNaoSuportadas() const override { return m_naoSuportadas; }
    bool Ativo() const override { return m_ativoGravado; }

    void Ativar() override
    {
        ++ativacoes;
        if (m_ativaNaAtivacao)
            m_ativoGravado = true;
    }

    void Imprimir(const QString &texto = QString(), bool pularLinha = false, bool decodificarTags = true,
                  bool codificarPagina = true, int copias = 1) override
    {
        if (!m_ativoGravado && !ControlePorta())
            throw platform::EPosPrinterException(QStringLiteral("Não está Ativo"));
        impressoes.append(Impressao{Buffer, texto, pularLinha, decodificarTags, codificarPagina, copias});
        Buffer.clear();
    }

    // Lines of the last print (empty when nothing was printed).
    QStringList ultimasLinhas() const { return impressoes.isEmpty() ? QStringList() : impressoes.last().linhas; }

    int ativacoes = 0;
    QList<Impressao> impressoes;

private:
    int m_normal, m_condensada, m_expandida;
    QStringList m_naoSuportadas;
    bool m_ativoGravado = false;
    bool m_ativaNaAtivacao = true;
};

} // namespace testsupport
