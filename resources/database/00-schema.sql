-- Schema of the shipped formula database. The program only reads it.
-- Files of this folder are executed in name order; one statement per line.
CREATE TABLE storm (id INTEGER PRIMARY KEY, province TEXT NOT NULL, city TEXT NOT NULL, type INTEGER NOT NULL, a1 TEXT, c TEXT, a1c TEXT, b TEXT, n TEXT, area TEXT, source TEXT NOT NULL, title TEXT, condition TEXT, hide TEXT, prior REAL);
CREATE INDEX storm_place ON storm (province, city);
CREATE TABLE autocity (autocityid INTEGER PRIMARY KEY, province TEXT NOT NULL, city TEXT NOT NULL, calc_type INTEGER NOT NULL, deleted TEXT);
CREATE TABLE substorm (autocityid INTEGER NOT NULL, repeatyear INTEGER NOT NULL, stormtime INTEGER NOT NULL, type INTEGER NOT NULL, storm REAL NOT NULL);
CREATE TABLE pipe (PipeName TEXT NOT NULL, PipeType TEXT NOT NULL, Diamter TEXT NOT NULL, InnerDiamter TEXT NOT NULL, Prefix TEXT, CrudeRadio REAL NOT NULL, note TEXT);
CREATE TABLE Table_G (pipename TEXT NOT NULL, flow REAL NOT NULL, diameter TEXT NOT NULL, pre TEXT, note TEXT);
CREATE TABLE options (value TEXT);
