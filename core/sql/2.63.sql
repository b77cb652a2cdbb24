ALTER TABLE vendaitem ALTER COLUMN ite_006 TYPE varchar(1000);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.63.0.0', '2022-10-27', localtimestamp);
