"""A pizzeria's dialogue loop: understands each line of standard input with
the models under the prefix given (default out/pizzeria) and answers from
the actions of the best analysis."""
import sys

import slu

understander = slu.Understander.load(sys.argv[1] if len(sys.argv) > 1 else "out/pizzeria")
order = []
for line in sys.stdin:
    analyses = understander.understand(line).analyses
    actions = analyses[0].actions if analyses else []
    if not actions:
        print("Sorry?")
    for action in actions:
        if action.kind == "section_start":
            print({"greet": "Hello, what would you like?", "pay": "That is 12 euros."}[action.name])
        elif action.kind == "keyword" and action.name in ("pizza", "drink", "size"):
            order.append(" ".join(action.words))
        elif action.kind == "keyword" and action.name == "card":
            print("Card it is.")
        elif action.kind == "section_end":
            print({"order_taken": f"So: {', '.join(order)}.", "paid": "Goodbye!"}[action.name])
