/*
 * Parses each schema file once into two tables, the element declarations with the elements around
 * them and the named simple types, and joins the two only when a test asks. Because of that late
 * join, a type may be declared after its use or in another of the files given. verificaCodigos
 * then runs a code converter over a range of values and checks each code against the joined
 * result. A test should look at carregou first, since a file that fails to load only clears that
 * flag.
 */
#pragma once
// Reads what the official schemas accept for an element: its enumerations and patterns, declared
// inline or through a named simple type. Used by the code-table tests.
#include "testsupport/PastaFonte.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

namespace testxsd {

inline QString pastaSchemas()
{
    return testsupport::pastaFonte() + QStringLiteral("/data/schemas/nfe-PL_010b_V1.30");
}

// What one element or named type allows. With nothing collected, aceita refuses every value, so
// vazia must be checked to tell "no rule found" from "value refused".
struct Restricoes {
    QSet<QString> valores;
    QStringList padroes;
    bool vazia() const { return valores.isEmpty() && padroes.isEmpty(); }
    bool aceita(const QString &v) const
    {
        if (valores.contains(v))
            return true;
        // A schema pattern has to match the whole value, hence the anchoring: [0-9]{2} takes "12"
        // but not "123". One matching pattern is enough.
        for (const QString &p : padroes)
            if (QRegularExpression(QRegularExpression::anchoredPattern(p)).match(v).hasMatch())
                return true;
        return false;
    }
};

class Schemas {
public:
    explicit Schemas(const QStringList &arquivos)
    {
        for (const QString &a : arquivos)
            ler(pastaSchemas() + QLatin1Char('/') + a);
    }

    bool carregou() const { return m_ok; }

    // Restrictions of the elements named `nome` that lie inside an element named `ancestral`
    // (any when empty; "a|b" for either).
    Restricoes de(const QString &nome, const QString &ancestral = QString()) const
    {
        // Gathers the rules of all matching declarations into one set, so a value allowed by a
        // single one of them passes. Pass an ancestor when the same name has different rules in
        // different places.
        Restricoes r;
        for (const Ocorrencia &o : m_ocorrencias) {
            if (o.cadeia.isEmpty() || o.cadeia.last() != nome)
                continue;
            if (!ancestral.isEmpty()) {
                // The element itself is left off the chain, so it can't count as its own ancestor.
                // The ancestor may sit at any depth above it.
                const QStringList acima = o.cadeia.mid(0, o.cadeia.size() - 1);
                bool dentro = false;
                for (const QString &a : ancestral.split(QLatin1Char('|')))
                    dentro = dentro || acima.contains(a);
                if (!dentro)
                    continue;
            }
            r.valores.unite(o.r.valores);
            r.padroes += o.r.padroes;
            // Names missing from the table, such as the built-in schema types, add nothing. Only
            // the type named by the element is looked up; a base type it restricts is not
            // followed.
            if (!o.tipo.isEmpty() && m_tipos.contains(o.tipo)) {
                r.valores.unite(m_tipos[o.tipo].valores);
                r.padroes += m_tipos[o.tipo].padroes;
            }
        }
        return r;
    }

private:
    // One named element declaration. The chain runs from the outermost element to this one and
    // follows nesting in the schema text, so inside a named complex type it starts at that type's
    // own elements. r holds the inline rules only.
    struct Ocorrencia {
        QStringList cadeia;
        QString tipo;
        Restricoes r;
    };

    void ler(const QString &caminho)
    {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) {
            m_ok = false;
            return;
        }
        QXmlStreamReader x(&f);
        QStringList cadeia;        // names of the element declarations we are in
        QList<int> ocorrenciaDe;   // index into m_ocorrencias per element declaration (-1 for refs)
        QString tipoNomeado;       // named simple type being read
        int profundidadeTipo = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                const QStringView nome = x.name();
                const auto attrs = x.attributes();
                if (nome == QLatin1String("element")) {
                    const QString n = attrs.value(QLatin1String("name")).toString();
                    // A reference has no name, but its end tag pops both stacks like any other
                    // element's, so placeholders are pushed to keep them in step.
                    if (n.isEmpty()) {
                        ocorrenciaDe.append(-1);
                        cadeia.append(QString());
                        continue;
                    }
                    cadeia.append(n);
                    Ocorrencia o;
                    o.cadeia = cadeia;
                    QString tipo = attrs.value(QLatin1String("type")).toString();
                    // The prefix is dropped because named types are stored without one:
                    // "xs:string" becomes "string".
                    if (tipo.contains(QLatin1Char(':')))
                        tipo = tipo.section(QLatin1Char(':'), 1);
                    o.tipo = tipo;
                    m_ocorrencias.append(o);
                    // An index and not a pointer, since a later append may move the list's items.
                    ocorrenciaDe.append(m_ocorrencias.size() - 1);
                } else if (nome == QLatin1String("simpleType")) {
                    const QString n = attrs.value(QLatin1String("name")).toString();
                    // Unnamed simple types nested in a named one only raise the depth, so their
                    // values still go to the outer name until its own end tag. An unnamed one
                    // outside any named type is ignored here; its values reach the enclosing
                    // element below.
                    if (!n.isEmpty() && tipoNomeado.isEmpty()) {
                        tipoNomeado = n;
                        profundidadeTipo = 1;
                    } else if (!tipoNomeado.isEmpty()) {
                        ++profundidadeTipo;
                    }
                } else if (nome == QLatin1String("enumeration") || nome == QLatin1String("pattern")) {
                    const QString v = attrs.value(QLatin1String("value")).toString();
                    Restricoes *alvo = nullptr;
                    // The innermost open element comes first and the named type second. Inside a
                    // reference, with no named type open, the value is dropped.
                    if (!ocorrenciaDe.isEmpty() && ocorrenciaDe.last() >= 0)
                        alvo = &m_ocorrencias[ocorrenciaDe.last()].r;
                    else if (!tipoNomeado.isEmpty())
                        alvo = &m_tipos[tipoNomeado];
                    if (alvo) {
                        if (nome == QLatin1String("enumeration"))
                            alvo->valores.insert(v);
                        else
                            alvo->padroes.append(v);
                    }
                }
            } else if (x.isEndElement()) {
                const QStringView nome = x.name();
                if (nome == QLatin1String("element")) {
                    cadeia.removeLast();
                    ocorrenciaDe.removeLast();
                } else if (nome == QLatin1String("simpleType") && !tipoNomeado.isEmpty()) {
                    if (--profundidadeTipo == 0)
                        tipoNomeado.clear();
                }
            }
        }
        // Malformed XML ends the loop early; what was read up to there stays in the tables.
        if (x.hasError())
            m_ok = false;
    }

    bool m_ok = true;
    QList<Ocorrencia> m_ocorrencias;
    QHash<QString, Restricoes> m_tipos;
};

// Every code the converter writes for members 0..255 (except those listed) is accepted by the
// element `elemento` inside `ancestral`.
inline void verificaCodigos(const Schemas &xsd, const char *elemento, const char *ancestral,
                            const std::function<QString(int)> &conv, const QList<int> &naoEscritos = {})
{
    const Restricoes r = xsd.de(QLatin1String(elemento), QLatin1String(ancestral));
    // Fatal on purpose: without rules every code below would fail, hiding that the element or
    // ancestor was simply not found.
    ASSERT_FALSE(r.vazia()) << elemento << " in " << ancestral;
    int escritos = 0;
    for (int v = 0; v <= 255; ++v) {
        // The converter is called for all 256 values, the listed exceptions included, so it must
        // cope with numbers that are no member. An empty code marks those.
        const QString codigo = conv(v);
        if (codigo.isEmpty() || naoEscritos.contains(v))
            continue;
        ++escritos;
        EXPECT_TRUE(r.aceita(codigo)) << elemento << " in " << ancestral << ": " << codigo.toStdString();
    }
    // Keeps the test from passing with nothing checked, as when the converter returns an empty
    // code for every value.
    EXPECT_GT(escritos, 0) << elemento;
}

} // namespace testxsd
