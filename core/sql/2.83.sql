-- 2.83: a closing row keeps the cash session it was made in, so that a sale counts once, in that session,
-- whatever sessions received its advance payments.
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS id_caixa integer;

-- The closings made before: the session of the entries the closing wrote itself, else of its latest linked
-- entry, else of the sale's latest receipt.
UPDATE encerravenda ev SET id_caixa = s.id_caixa
  FROM (SELECT DISTINCT ON (ci.id_empresa, ci.id_encerravenda) ci.id_empresa, ci.id_encerravenda, ci.id_caixa
          FROM caixaitem ci
         WHERE ci.id_encerravenda IS NOT NULL AND ci.tipo_movimento = 'E' AND ci.classificacao = 'V'
         ORDER BY ci.id_empresa, ci.id_encerravenda, ci.antecipado, ci.data DESC, ci.item DESC) s
 WHERE ev.id_caixa IS NULL AND s.id_empresa = ev.emp_001 AND s.id_encerravenda = ev.enc_001;

UPDATE encerravenda ev SET id_caixa = s.id_caixa
  FROM (SELECT DISTINCT ON (ci.id_empresa, ci.id_venda) ci.id_empresa, ci.id_venda, ci.id_caixa
          FROM caixaitem ci
         WHERE ci.id_venda IS NOT NULL AND ci.tipo_movimento = 'E' AND ci.classificacao = 'V'
         ORDER BY ci.id_empresa, ci.id_venda, ci.data DESC, ci.id_caixa DESC, ci.item DESC) s
 WHERE ev.id_caixa IS NULL AND s.id_empresa = ev.emp_001 AND s.id_venda = ev.ven_001;

CREATE INDEX IF NOT EXISTS ix_encerravenda_caixa ON encerravenda (id_caixa, emp_001);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.83.0.0', '2026-12-19', localtimestamp);
