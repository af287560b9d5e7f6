package sun.reflect.generics;

import java.lang.reflect.Constructor;
import java.lang.reflect.GenericDeclaration;
import java.lang.reflect.Method;
import java.lang.reflect.Type;
import java.lang.reflect.TypeVariable;
import java.util.ArrayList;

/**
 * Reads the generic signatures of class files into reflection types. Class names are loaded
 * through the loader of the declaration's class (without initialising them); a type variable
 * is looked for in the declaration, then in the declarations that enclose it.
 */
public final class GenericSignatures {
  private static final Type[] NO_TYPES = new Type[0];

  private final String text;
  private final GenericDeclaration scope;
  private int pos;

  GenericSignatures(String text, GenericDeclaration scope) {
    this.text = text;
    this.scope = scope;
  }

  /** A class signature's parts: its type parameters, superclass and interfaces. */
  public static final class ClassSignature {
    public final TypeVariable<?>[] typeParameters;
    public final Type superclass;
    public final Type[] interfaces;

    ClassSignature(TypeVariable<?>[] typeParameters, Type superclass, Type[] interfaces) {
      this.typeParameters = typeParameters;
      this.superclass = superclass;
      this.interfaces = interfaces;
    }
  }

  /** A method or constructor signature's parts. */
  public static final class MethodSignature {
    public final TypeVariable<?>[] typeParameters;
    public final Type[] parameters;
    public final Type result;
    /** Null when the signature names no thrown type. */
    public final Type[] exceptions;

    MethodSignature(TypeVariable<?>[] typeParameters, Type[] parameters, Type result,
        Type[] exceptions) {
      this.typeParameters = typeParameters;
      this.parameters = parameters;
      this.result = result;
      this.exceptions = exceptions;
    }
  }

  /**
   * The type parameters alone, their bounds read when asked for: looking up a variable reads
   * no more, so a supertype or bound that names a variable of its own declaration is read
   * once.
   */
  public static TypeVariable<?>[] typeParametersOf(String signature, GenericDeclaration d) {
    return new GenericSignatures(signature, d).typeParameters();
  }

  public static ClassSignature ofClass(String signature, Class<?> cls) {
    GenericSignatures r = new GenericSignatures(signature, cls);
    TypeVariable<?>[] parameters = r.typeParameters();
    Type superclass = r.classType();
    ArrayList<Type> interfaces = new ArrayList<>();
    while (r.pos < r.text.length()) {
      interfaces.add(r.classType());
    }
    return new ClassSignature(parameters, superclass, interfaces.toArray(NO_TYPES));
  }

  public static MethodSignature ofMethod(String signature, GenericDeclaration method) {
    GenericSignatures r = new GenericSignatures(signature, method);
    TypeVariable<?>[] parameters = r.typeParameters();
    r.expect('(');
    ArrayList<Type> types = new ArrayList<>();
    while (r.peek() != ')') {
      types.add(r.type());
    }
    r.pos++;
    Type result = r.peek() == 'V' ? r.primitive() : r.type();
    ArrayList<Type> thrown = new ArrayList<>();
    while (r.pos < r.text.length()) {
      r.expect('^');
      thrown.add(r.fieldType());
    }
    return new MethodSignature(parameters, types.toArray(NO_TYPES), result,
        thrown.isEmpty() ? null : thrown.toArray(NO_TYPES));
  }

  public static Type ofField(String signature, Class<?> declaringClass) {
    return new GenericSignatures(signature, declaringClass).type();
  }

  /**
   * A type parameter as declared in source: its name, then " extends " and its bounds joined
   * by " &amp; " unless Object is its only bound.
   */
  public static String declarationText(TypeVariable<?> v) {
    Type[] bounds = v.getBounds();
    if (bounds.length == 1 && bounds[0] == Object.class) {
      return v.getName();
    }
    StringBuilder sb = new StringBuilder(v.getName()).append(" extends ");
    for (int k = 0; k < bounds.length; k++) {
      if (k > 0) {
        sb.append(" & ");
      }
      sb.append(bounds[k].getTypeName());
    }
    return sb.toString();
  }

  // ---- The grammar ----

  private char peek() {
    if (pos >= text.length()) {
      throw malformed();
    }
    return text.charAt(pos);
  }

  private void expect(char c) {
    if (peek() != c) {
      throw malformed();
    }
    pos++;
  }

  private java.lang.reflect.GenericSignatureFormatError malformed() {
    return new java.lang.reflect.GenericSignatureFormatError("Signature Parse error: " + text);
  }

  private String identifier() {
    int start = pos;
    while (pos < text.length() && ".;[/<>:".indexOf(text.charAt(pos)) < 0) {
      pos++;
    }
    if (pos == start) {
      throw malformed();
    }
    return text.substring(start, pos);
  }

  /** Each parameter keeps its bounds' texts: they are read when asked for. */
  private TypeVariable<?>[] typeParameters() {
    if (pos >= text.length() || peek() != '<') {
      return new TypeVariable<?>[0];
    }
    pos++;
    ArrayList<TypeVariable<?>> parameters = new ArrayList<>();
    while (peek() != '>') {
      String name = identifier();
      ArrayList<String> bounds = new ArrayList<>();
      expect(':');
      // An interface bound alone leaves the class bound empty.
      if (peek() != ':') {
        bounds.add(fieldTypeText());
      }
      while (peek() == ':') {
        pos++;
        bounds.add(fieldTypeText());
      }
      parameters.add(new TypeVariableOf<>(scope, name, bounds.toArray(new String[0])));
    }
    pos++;
    return parameters.toArray(new TypeVariable<?>[0]);
  }

  /** The text of the next field type, skipped. */
  private String fieldTypeText() {
    int start = pos;
    skipFieldType();
    return text.substring(start, pos);
  }

  private void skipFieldType() {
    char c = peek();
    if (c == '[') {
      pos++;
      if ("BCDFIJSZ".indexOf(peek()) >= 0) {
        pos++;
      } else {
        skipFieldType();
      }
      return;
    }
    if (c == 'T') {
      int end = text.indexOf(';', pos);
      if (end < 0) {
        throw malformed();
      }
      pos = end + 1;
      return;
    }
    expect('L');
    int depth = 0;
    while (true) {
      char d = peek();
      pos++;
      if (d == '<') {
        depth++;
      } else if (d == '>') {
        depth--;
      } else if (d == ';' && depth == 0) {
        return;
      }
    }
  }

  Type type() {
    return "BCDFIJSZ".indexOf(peek()) >= 0 ? primitive() : fieldType();
  }

  private Type primitive() {
    switch (text.charAt(pos++)) {
      case 'B': return byte.class;
      case 'C': return char.class;
      case 'D': return double.class;
      case 'F': return float.class;
      case 'I': return int.class;
      case 'J': return long.class;
      case 'S': return short.class;
      case 'Z': return boolean.class;
      case 'V': return void.class;
      default: throw malformed();
    }
  }

  Type fieldType() {
    char c = peek();
    if (c == 'T') {
      pos++;
      String name = identifier();
      expect(';');
      return variable(name);
    }
    if (c == '[') {
      pos++;
      Type component = type();
      if (component instanceof Class) {
        return java.lang.reflect.Array.newInstance((Class<?>) component, 0).getClass();
      }
      return new GenericArrayTypeOf(component);
    }
    return classType();
  }

  /** L pkg/Name [args] (. Inner [args])* ; */
  private Type classType() {
    expect('L');
    StringBuilder binary = new StringBuilder();
    binary.append(identifier().replace('/', '.'));
    while (peek() == '/') {
      pos++;
      binary.append('.').append(identifier());
    }
    Type[] arguments = typeArguments();
    Class<?> raw = load(binary.toString());
    Type result = arguments == null ? raw : new ParameterizedTypeOf(raw, null, arguments);
    while (peek() == '.') {
      pos++;
      binary.append('$').append(identifier());
      Type[] innerArguments = typeArguments();
      Class<?> inner = load(binary.toString());
      if (result instanceof ParameterizedTypeOf || innerArguments != null) {
        result = new ParameterizedTypeOf(inner, result,
            innerArguments == null ? NO_TYPES : innerArguments);
      } else {
        result = inner;
      }
    }
    expect(';');
    return result;
  }

  private Type[] typeArguments() {
    if (peek() != '<') {
      return null;
    }
    pos++;
    ArrayList<Type> arguments = new ArrayList<>();
    while (peek() != '>') {
      char c = peek();
      if (c == '*') {
        pos++;
        arguments.add(WildcardTypeOf.unbounded());
      } else if (c == '+') {
        pos++;
        arguments.add(WildcardTypeOf.extending(fieldType()));
      } else if (c == '-') {
        pos++;
        arguments.add(WildcardTypeOf.superOf(fieldType()));
      } else {
        arguments.add(fieldType());
      }
    }
    pos++;
    return arguments.toArray(NO_TYPES);
  }

  private Class<?> load(String name) {
    try {
      return Class.forName(name, false, classOf(scope).getClassLoader());
    } catch (ClassNotFoundException e) {
      TypeNotPresentException failure = new TypeNotPresentException(name, e);
      throw failure;
    }
  }

  private static Class<?> classOf(GenericDeclaration d) {
    if (d instanceof Class) {
      return (Class<?>) d;
    }
    if (d instanceof Method) {
      return ((Method) d).getDeclaringClass();
    }
    return ((Constructor<?>) d).getDeclaringClass();
  }

  /** The variable of that name in the scope or the declarations enclosing it. */
  private Type variable(String name) {
    GenericDeclaration d = scope;
    while (d != null) {
      for (TypeVariable<?> v : d.getTypeParameters()) {
        if (v.getName().equals(name)) {
          return v;
        }
      }
      d = enclosing(d);
    }
    throw new TypeNotPresentException(name, null);
  }

  private static GenericDeclaration enclosing(GenericDeclaration d) {
    if (!(d instanceof Class)) {
      return classOf(d);
    }
    Class<?> c = (Class<?>) d;
    Method m = c.getEnclosingMethod();
    if (m != null) {
      return m;
    }
    Constructor<?> k = c.getEnclosingConstructor();
    if (k != null) {
      return k;
    }
    return c.getEnclosingClass();
  }
}
