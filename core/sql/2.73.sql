-- 2.73: the NFC-e number drawn for a sale, its series and the key of a document sent whose outcome is not
-- known yet, so a retry of the sale reuses its number and a pending document is resolved before any resend.
ALTER TABLE venda ADD COLUMN IF NOT EXISTS nfce_numero integer;
ALTER TABLE venda ADD COLUMN IF NOT EXISTS nfce_serie integer;
ALTER TABLE venda ADD COLUMN IF NOT EXISTS nfce_chave_pendente varchar(44);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.73.0.0', '2026-12-18', localtimestamp);
