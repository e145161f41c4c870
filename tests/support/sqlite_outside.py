#!/usr/bin/python3
"""Opens a database file with SQLite in a process of its own, as an outside reader or backup tool
would, runs each statement given after the file name, prints the rows of each as JSON (a list per
statement, each row a list of values) and closes the file."""
import json
import sqlite3
import sys


def main():
    connection = sqlite3.connect(sys.argv[1])
    try:
        print(json.dumps([connection.execute(sql).fetchall() for sql in sys.argv[2:]]))
    finally:
        connection.close()


if __name__ == "__main__":
    main()
