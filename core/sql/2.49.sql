-- 2.49: order reference of invoice items (already there since 2.45: the columns keep their first definition)
ALTER TABLE nota_saida_item ADD COLUMN IF NOT EXISTS xped varchar(15);
ALTER TABLE nota_saida_item ADD COLUMN IF NOT EXISTS nitemped integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.49.0.0', '2019-05-23', localtimestamp);
