-- First row: the database version the program requires; second row: the date of the data.
INSERT INTO options (value) VALUES ('2.17');
INSERT INTO options (value) VALUES ('2026-12-16');
