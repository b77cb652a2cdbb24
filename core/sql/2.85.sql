-- 2.85: the sales whose fiscal document left with its key still pending on the sale. The sales screens look for
-- them each time they open; among years of sales they are a handful.
CREATE INDEX IF NOT EXISTS ix_venda_chave_pendente ON venda (emp_001, ven_001) WHERE nfce_chave_pendente IS NOT NULL;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.85.0.0', '2026-12-19', localtimestamp);
