#!/usr/bin/python3
"""validate-json.py SCHEMA_DIR FILE...: every JSON document in the files (one
document a file, or one a line) must match the schema its "schema" field names
(qxhost/2 -> SCHEMA_DIR/qxhost-2.schema.json). Prints one line per problem and
exits 1 when there is any."""
import json, os, sys

import jsonschema

schemas, problems = {}, 0
directory = sys.argv[1]


def validator(name):
    if name not in schemas:
        path = os.path.join(directory, name.replace('/', '-') + '.schema.json')
        with open(path) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[name] = jsonschema.Draft202012Validator(schema)
    return schemas[name]


for path in sys.argv[2:]:
    text = open(path, encoding='utf-8', errors='replace').read()
    try:
        documents = [json.loads(text)]
    except json.JSONDecodeError:
        try:
            documents = [json.loads(line) for line in text.splitlines() if line.strip()]
        except json.JSONDecodeError as e:
            print(f'{path}: not JSON: {e}')
            problems += 1
            continue
    if not documents:
        print(f'{path}: no document')
        problems += 1
    for document in documents:
        name = document.get('schema') if isinstance(document, dict) else None
        if not isinstance(name, str):
            print(f'{path}: no "schema" field')
            problems += 1
            continue
        try:
            checker = validator(name)
        except OSError as e:
            print(f'{path}: no schema file for {name}: {e}')
            problems += 1
            continue
        for error in sorted(checker.iter_errors(document), key=lambda e: list(e.absolute_path)):
            where = '/'.join(str(p) for p in error.absolute_path) or '(document)'
            print(f'{path}: {where}: {error.message}')
            problems += 1
sys.exit(1 if problems else 0)
