#!/usr/bin/env python3
"""Seeded generator of linking programs for the differential fuzzer.

generate.py <seed> <programs> <output dir>

Each program p<K> is a random graph of at most 8 public classes and
interfaces in package p<K>.lib (fields, static and instance methods,
defaults, abstract interface methods, superclasses and superinterfaces) and
a driver p<K>.app.Driver whose sites each use one member or type. Up to
three of the types get a second version (v2) with one mutation each: a
member removed, made static or instance, made less accessible or final, an
interface dropped from a type's list, a class made abstract, a default made
abstract, a default or abstract method added to an interface, a method or
class made final, a class turned into an interface or an interface into a
class. Every v1 and v2 source compiles: v1 together, and each v2
alone against v1.

Written: v1/**.java (one javac call), v2-<r>/**.java for rounds r = 0..2
(the r-th mutated type of every program; one javac call each, against v1),
FuzzMain.java (runs every driver in order), mutations.txt (K, the type, the
mutation) and sites.txt, one line per site:

  K N kind iface referenced name descriptor accessor receiver check

kind: 0 instanceof, 9 checkcast (referenced: the type tested, name: the
object's class), 10 instanceof and 11 checkcast of an array (referenced: the
element of the array type tested, name: the element class of the array
made, descriptor: "<dimensions made>/<dimensions tested>"), 1 getfield, 2 getstatic, 3 putfield, 4 putstatic,
5 invokevirtual, 6 invokestatic, 7 invokespecial, 8 invokeinterface.
receiver: the class the site instantiates first, or "-". check: "owner" when
the site prints the name of the class declaring the member that ran or was
read, "ok" when only success counts.
"""
import os
import random
import sys

STR = "Ljava/lang/String;"
MSIG = "()" + STR
INSTANCE_METHODS = ["m0", "m1", "m2"]
STATIC_METHODS = ["ms0", "ms1"]
INSTANCE_FIELDS = ["f0", "f1"]
STATIC_FIELDS = ["fs0"]


class Type:
    def __init__(self, index, is_interface):
        self.index = index
        self.is_interface = is_interface
        self.name = ("J" if is_interface else "K") + str(index)
        self.superclass = None  # a Type, classes only
        self.interfaces = []  # Types
        # name -> dict(static, access, final, abstract, default)
        self.methods = {}
        self.fields = {}
        self.abstract = False
        self.final = False

    def copy(self):
        t = Type(self.index, self.is_interface)
        t.name = self.name
        t.superclass = self.superclass
        t.interfaces = list(self.interfaces)
        t.methods = {k: dict(v) for k, v in self.methods.items()}
        t.fields = {k: dict(v) for k, v in self.fields.items()}
        t.abstract = self.abstract
        t.final = self.final
        return t


def all_interfaces(t):
    """Every superinterface of t, transitively (its superclasses' too)."""
    out, stack = [], list(t.interfaces)
    if not t.is_interface and t.superclass is not None:
        stack += all_interfaces(t.superclass)
    while stack:
        i = stack.pop(0)
        if i not in out:
            out.append(i)
            stack += i.interfaces
    return out


def class_chain(t):
    out = []
    c = t.superclass
    while c is not None:
        out.append(c)
        c = c.superclass
    return out


def supertype_declares(t, name):
    """Whether a supertype of t declares a method of that name."""
    for s in class_chain(t) + all_interfaces(t):
        if name in s.methods:
            return True
    return False


def must_declare(t, name):
    """Whether a concrete class or an interface has to declare `name` to
    compile: an abstract one inherited without a class implementation, or
    defaults from more than one interface."""
    if t.is_interface:
        declarers = [i for i in all_interfaces(t) if name in i.methods and
                     not i.methods[name]["static"]]
        return len(declarers) > 1 and any(i.methods[name]["default"] for i in declarers)
    for c in class_chain(t):
        m = c.methods.get(name)
        if m is not None and not m["static"]:
            return False
    declarers = [i for i in all_interfaces(t) if name in i.methods and
                 not i.methods[name]["static"]]
    if not declarers:
        return False
    return len(declarers) > 1 or any(not i.methods[name]["default"] for i in declarers)


def method(static=False, default=False, abstract=False):
    return {"static": static, "access": "public", "final": False, "abstract": abstract,
            "default": default}


def field(static):
    return {"static": static, "access": "public", "final": False}


def make_program(rng):
    count = rng.randint(2, 8)
    types = []
    for i in range(count):
        t = Type(i, rng.random() < 0.35)
        classes = [x for x in types if not x.is_interface]
        interfaces = [x for x in types if x.is_interface]
        if not t.is_interface and classes and rng.random() < 0.6:
            t.superclass = rng.choice(classes)
        if interfaces:
            t.interfaces = rng.sample(interfaces, rng.randint(0, min(2, len(interfaces))))
        if t.is_interface:
            for name in INSTANCE_METHODS:
                if rng.random() < 0.5:
                    t.methods[name] = method(default=rng.random() < 0.7,
                                             abstract=False)
                    t.methods[name]["abstract"] = not t.methods[name]["default"]
            if rng.random() < 0.4:
                t.methods["s0"] = method(static=True)
            if rng.random() < 0.4:
                t.fields["c0"] = field(True)
        else:
            for name in INSTANCE_METHODS:
                if rng.random() < 0.5:
                    t.methods[name] = method()
            for name in STATIC_METHODS:
                if rng.random() < 0.4:
                    t.methods[name] = method(static=True)
            for name in INSTANCE_FIELDS:
                if rng.random() < 0.35:
                    t.fields[name] = field(False)
            for name in STATIC_FIELDS:
                if rng.random() < 0.4:
                    t.fields[name] = field(True)
        for name in INSTANCE_METHODS:
            if name not in t.methods and must_declare(t, name):
                t.methods[name] = method(default=t.is_interface)
        types.append(t)
    return types


def source(pkg, t):
    lines = [f"package {pkg};", ""]
    mods = "public"
    if t.abstract:
        mods += " abstract"
    if t.final:
        mods += " final"
    if t.is_interface:
        head = f"{mods} interface {t.name}"
        if t.interfaces:
            head += " extends " + ", ".join(i.name for i in t.interfaces)
    else:
        head = f"{mods} class {t.name}"
        if t.superclass is not None:
            head += f" extends {t.superclass.name}"
        if t.interfaces:
            head += " implements " + ", ".join(i.name for i in t.interfaces)
    lines.append(head + " {")
    value = f"\"{pkg}.{t.name}\""
    for name, f in sorted(t.fields.items()):
        if t.is_interface:
            lines.append(f"  String {name} = String.valueOf({value});")
            continue
        access = "" if f["access"] == "package" else f["access"] + " "
        mod = access + ("static " if f["static"] else "") + ("final " if f["final"] else "")
        lines.append(f"  {mod}String {name} = String.valueOf({value});")
    for name, m in sorted(t.methods.items()):
        if t.is_interface:
            if m["static"]:
                lines.append(f"  static String {name}() {{ return {value}; }}")
            elif m["default"]:
                lines.append(f"  default String {name}() {{ return {value}; }}")
            else:
                lines.append(f"  String {name}();")
            continue
        access = "" if m["access"] == "package" else m["access"] + " "
        mod = access + ("static " if m["static"] else "") + ("final " if m["final"] else "")
        lines.append(f"  {mod}String {name}() {{ return {value}; }}")
    lines.append("}")
    return "\n".join(lines) + "\n"


def mutate(rng, types, t):
    """A v2 copy of t with one mutation that still compiles against v1, and
    its description; None when no mutation applies."""
    options = []
    for name, m in t.methods.items():
        if not t.is_interface:
            options.append(("remove", name))
            if not supertype_declares(t, name):
                options.append(("flip", name))
                options.append(("narrow", name))
            options.append(("final-method", name))
        else:
            if not m["static"]:
                options.append(("remove", name))
                if m["default"]:
                    # Weighted: the receivers that lose their method are rare.
                    options += [("abstract-method", name)] * 3
    for name in t.fields:
        options.append(("remove-field", name))
        if not t.is_interface:
            options.append(("flip-field", name))
            options.append(("narrow-field", name))
            options.append(("final-field", name))
    if t.interfaces:
        options.append(("drop-interface", None))
    options.append(("to-class" if t.is_interface else "to-interface", None))
    if not t.is_interface:
        options.append(("abstract-class", None))
        options.append(("final-class", None))
    else:
        for name in INSTANCE_METHODS:
            if name not in t.methods:
                options.append(("add-default", name))
                options += [("add-abstract", name)] * 2
    if not options:
        return None, None
    rng.shuffle(options)
    for kind, name in options:
        v = apply(rng, t, kind, name)
        if v is not None:
            return v, f"{kind} {name or ''}".strip()
    return None, None


def repair(v):
    """Makes v compile against the v1 types after a mutation: a class that
    no longer implements an inherited abstract method becomes abstract, an
    interface that inherits clashing methods redeclares them abstract. None
    when a class would inherit clashing defaults (no repair compiles)."""
    for n in INSTANCE_METHODS:
        m = v.methods.get(n)
        if m is not None and not m["static"] and m["access"] == "public":
            continue
        if not must_declare(v, n):
            continue
        if v.is_interface:
            if m is None:
                v.methods[n] = method(abstract=True)
            continue
        declarers = [i for i in all_interfaces(v) if n in i.methods and
                     not i.methods[n]["static"]]
        if any(i.methods[n]["default"] for i in declarers):
            return None
        v.abstract = True
    return v


def apply(rng, t, kind, name):
    v = t.copy()
    if kind == "remove":
        del v.methods[name]
    elif kind == "flip":
        m = v.methods[name]
        m["static"] = not m["static"]
    elif kind == "narrow":
        v.methods[name]["access"] = rng.choice(["private", "package", "protected"])
    elif kind == "final-method":
        v.methods[name]["final"] = True
    elif kind == "abstract-method":
        v.methods[name]["default"] = False
        v.methods[name]["abstract"] = True
    elif kind == "remove-field":
        del v.fields[name]
    elif kind == "flip-field":
        v.fields[name]["static"] = not v.fields[name]["static"]
    elif kind == "narrow-field":
        v.fields[name]["access"] = rng.choice(["private", "package", "protected"])
    elif kind == "final-field":
        v.fields[name]["final"] = True
    elif kind == "drop-interface":
        v.interfaces.remove(rng.choice(v.interfaces))
    elif kind == "abstract-class":
        v.abstract = True
    elif kind == "final-class":
        v.final = True
    elif kind == "add-default":
        v.methods[name] = method(default=True)
    elif kind == "add-abstract":
        v.methods[name] = method(abstract=True)
    elif kind == "to-interface":
        # Instance methods become defaults, fields constants; the
        # superclass goes, the interfaces stay as superinterfaces.
        v.is_interface = True
        v.superclass = None
        v.abstract = v.final = False
        for m in v.methods.values():
            m.update(access="public", final=False, default=not m["static"], abstract=False)
        v.fields = {n: field(True) for n in v.fields}
    elif kind == "to-class":
        # Every method gets a body in a plain public class.
        v.is_interface = False
        for m in v.methods.values():
            m.update(access="public", final=False, default=False, abstract=False)
        v.fields = {n: field(True) for n in v.fields}
    return repair(v)


def subclasses_or_self(types, t):
    out = []
    for c in types:
        if c.is_interface:
            continue
        if c is t or t in class_chain(c):
            out.append(c)
    return out


def implementers(types, i):
    return [c for c in types if not c.is_interface and i in all_interfaces(c)]


def visible_field(t, name):
    """Whether `t.name` compiles as a field access: one declaration reached
    through classes, or through interfaces only."""
    for c in [t] + class_chain(t):
        if name in c.fields:
            return True
    declarers = {i.name for i in all_interfaces(t) if name in i.fields}
    return len(declarers) == 1


def make_sites(rng, pkg, types):
    """(kind, iface, referenced, name, descriptor, accessor, receiver, check,
    expression or class body) for the driver's sites."""
    sites = []
    classes = [t for t in types if not t.is_interface]
    interfaces = [t for t in types if t.is_interface]
    lib = pkg + ".lib."
    app = pkg + ".app."
    driver = app + "Driver"
    tries = 0
    while len(sites) < 10 and tries < 80:
        tries += 1
        choice = rng.randrange(10)
        if choice in (0, 1) and classes:
            t = rng.choice(classes)
            name = rng.choice(INSTANCE_FIELDS)
            if not visible_field(t, name):
                continue
            r = rng.choice(subclasses_or_self(types, t))
            if choice == 0:
                sites.append((1, 0, lib + t.name, name, STR, driver, lib + r.name, "owner",
                              f"(({lib}{t.name}) (Object) new {lib}{r.name}()).{name}"))
            else:
                sites.append((3, 0, lib + t.name, name, STR, driver, lib + r.name, "ok",
                              f"put((({lib}{t.name}) (Object) new {lib}{r.name}()).{name} = \"v\")"))
        elif choice == 2:
            t = rng.choice(types)
            name = rng.choice(STATIC_FIELDS + ["c0"])
            if name == "fs0" and t.is_interface:
                continue
            if not visible_field(t, name):
                continue
            put = rng.random() < 0.3 and name != "c0"
            sites.append((4 if put else 2, 0, lib + t.name, name, STR, driver, "-",
                          "ok" if put else "owner",
                          f"put({lib}{t.name}.{name} = \"v\")" if put else
                          f"{lib}{t.name}.{name}"))
        elif choice == 3:
            t = rng.choice(types)
            if t.is_interface:
                if "s0" not in t.methods:
                    continue
                sites.append((6, 1, lib + t.name, "s0", MSIG, driver, "-", "owner",
                              f"{lib}{t.name}.s0()"))
            else:
                name = rng.choice(STATIC_METHODS)
                if not any(name in c.methods for c in [t] + class_chain(t)):
                    continue
                sites.append((6, 0, lib + t.name, name, MSIG, driver, "-", "owner",
                              f"{lib}{t.name}.{name}()"))
        elif choice in (4, 5) and classes:
            t = rng.choice(classes)
            name = rng.choice(INSTANCE_METHODS)
            reach = [c for c in [t] + class_chain(t) if name in c.methods] + \
                [i for i in all_interfaces(t) if name in i.methods]
            if not reach:
                continue
            r = rng.choice(subclasses_or_self(types, t))
            sites.append((5, 0, lib + t.name, name, MSIG, driver, lib + r.name, "owner",
                          f"(({lib}{t.name}) (Object) new {lib}{r.name}()).{name}()"))
        elif choice == 6 and interfaces:
            i = rng.choice(interfaces)
            name = rng.choice(INSTANCE_METHODS)
            if not any(name in j.methods for j in [i] + all_interfaces(i)):
                continue
            impl = implementers(types, i)
            if not impl:
                continue
            r = rng.choice(impl)
            sites.append((8, 1, lib + i.name, name, MSIG, driver, lib + r.name, "owner",
                          f"(({lib}{i.name}) (Object) new {lib}{r.name}()).{name}()"))
        elif choice == 7 and classes:
            t = rng.choice(classes)
            name = rng.choice(INSTANCE_METHODS)
            reach = [c for c in [t] + class_chain(t) if name in c.methods] + \
                [i for i in all_interfaces(t) if name in i.methods]
            if not reach:
                continue
            n = len(sites) + 1
            sub = f"S{n}"
            body = (f"class {sub} extends {lib}{t.name} {{\n"
                    f"  static String run() {{ return new {sub}().go(); }}\n"
                    f"  String go() {{ return super.{name}(); }}\n"
                    f"}}\n")
            sites.append((7, 0, lib + t.name, name, MSIG, app + sub, "-", "owner", body))
        elif choice == 8:
            target = rng.choice(types)
            r = rng.choice(classes) if classes else None
            if r is None:
                continue
            cast = rng.random() < 0.5
            expr = (f"cast(({lib}{target.name}) (Object) new {lib}{r.name}())" if cast else
                    f"String.valueOf(((Object) new {lib}{r.name}()) instanceof {lib}{target.name})")
            sites.append((9 if cast else 0, 0, lib + target.name, lib + r.name, "-", driver,
                          "-", "ok", expr))
        elif choice == 9 and classes:
            # Arrays: an array of a class against an array type of another
            # element (a program type or Object, Cloneable, Serializable).
            r = rng.choice(classes)
            element = rng.choice([lib + t.name for t in types] +
                                 ["java.lang.Object", "java.lang.Cloneable",
                                  "java.io.Serializable"])
            have, want = rng.randint(1, 2), rng.randint(1, 2)
            made = f"new {lib}{r.name}[1]" + "[]" * (have - 1)
            target = element + "[]" * want
            cast = rng.random() < 0.5
            expr = (f"cast(({target}) (Object) {made})" if cast else
                    f"String.valueOf(((Object) {made}) instanceof {target})")
            sites.append((11 if cast else 10, 0, element, lib + r.name, f"{have}/{want}",
                          driver, "-", "ok", expr))
    return sites


def driver_source(pkg, sites):
    lines = [f"package {pkg}.app;", ""]
    lines.append("public class Driver {")
    lines.append("  static String put(Object o) { return \"put\"; }")
    lines.append("  static String cast(Object o) { return o.getClass().getName(); }")
    for n, s in enumerate(sites, 1):
        if s[0] == 7:
            continue
        lines.append(f"  static String s{n}() {{ return {s[8]}; }}")
    lines.append("  public static void run() {")
    for n, s in enumerate(sites, 1):
        call = f"S{n}.run()" if s[0] == 7 else f"s{n}()"
        lines.append(f"    try {{ System.out.println(\"{pkg} site {n}: \" + {call}); }}")
        lines.append(f"    catch (Throwable t) {{ System.out.println(\"{pkg} site {n}: \" + "
                     f"t.getClass().getName()); }}")
    lines.append("  }")
    lines.append("}")
    for n, s in enumerate(sites, 1):
        if s[0] == 7:
            lines.append(s[8].rstrip("\n"))
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    seed, programs, out = int(argv[1]), int(argv[2]), argv[3]
    rng = random.Random(seed)
    site_lines = []
    mutation_lines = []
    mains = []
    for k in range(programs):
        pkg = f"p{k}"
        types = make_program(rng)
        for t in types:
            write(f"{out}/v1/{pkg}/lib/{t.name}.java", source(f"{pkg}.lib", t))
        mutated = rng.sample(types, rng.randint(1, min(3, len(types))))
        for r, t in enumerate(mutated):
            v, what = mutate(rng, types, t)
            if v is None:
                continue
            write(f"{out}/v2-{r}/{pkg}/lib/{t.name}.java",
                  f"// v2: {what}\n" + source(f"{pkg}.lib", v))
            mutation_lines.append(f"{k} {pkg}.lib.{t.name} {what}")
        sites = make_sites(rng, pkg, types)
        write(f"{out}/v1/{pkg}/app/Driver.java", driver_source(pkg, sites))
        for n, s in enumerate(sites, 1):
            kind, iface, ref, name, desc, accessor, receiver, check = s[:8]
            site_lines.append(f"{k} {n} {kind} {iface} {ref} {name} {desc} {accessor} "
                              f"{receiver} {check}")
        mains.append(f"    try {{ {pkg}.app.Driver.run(); }} catch (Throwable t) {{ "
                     f"System.out.println(\"{pkg} driver: \" + t.getClass().getName()); }}")
    write(f"{out}/v1/FuzzMain.java",
          "public class FuzzMain {\n  public static void main(String[] args) {\n" +
          "\n".join(mains) + "\n  }\n}\n")
    write(f"{out}/sites.txt", "\n".join(site_lines) + "\n")
    write(f"{out}/mutations.txt", "\n".join(mutation_lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
