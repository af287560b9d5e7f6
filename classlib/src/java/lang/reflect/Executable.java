package java.lang.reflect;

/** What methods and constructors share. */
public abstract class Executable extends AccessibleObject
    implements Member, GenericDeclaration {
  Executable() {}

  /** The generic signature the class file records for this member, or null. */
  abstract String genericSignatureText();

  private sun.reflect.generics.GenericSignatures.MethodSignature genericSignature() {
    String text = genericSignatureText();
    return text == null ? null : sun.reflect.generics.GenericSignatures.ofMethod(text, this);
  }

  @Override
  public TypeVariable<?>[] getTypeParameters() {
    String text = genericSignatureText();
    return text == null ? new TypeVariable<?>[0]
        : sun.reflect.generics.GenericSignatures.typeParametersOf(text, this);
  }

  /**
   * The parameter types with their type arguments. Where the signature leaves out parameters
   * the compiler added (an inner class's outer instance), the plain types.
   */
  public Type[] getGenericParameterTypes() {
    sun.reflect.generics.GenericSignatures.MethodSignature s = genericSignature();
    Class<?>[] plain = getParameterTypes();
    return s == null || s.parameters.length != plain.length ? plain : s.parameters.clone();
  }

  public Type[] getGenericExceptionTypes() {
    sun.reflect.generics.GenericSignatures.MethodSignature s = genericSignature();
    return s == null || s.exceptions == null ? getExceptionTypes() : s.exceptions.clone();
  }

  /** The result type with its type arguments (void for a constructor). */
  Type genericResultType() {
    sun.reflect.generics.GenericSignatures.MethodSignature s = genericSignature();
    return s == null ? null : s.result;
  }

  /**
   * The declaration as in source: modifiers, type parameters with their bounds, the result
   * type (when given), the name, the generic parameter types (the last as "..." for a
   * variable-arity member) and the thrown types.
   */
  String describeGeneric(int modifierMask, boolean isDefault, Type resultType, String name) {
    StringBuilder sb = new StringBuilder();
    String mods = Modifier.toString(getModifiers() & modifierMask);
    if (!mods.isEmpty()) {
      sb.append(mods).append(' ');
    }
    if (isDefault) {
      sb.append("default ");
    }
    TypeVariable<?>[] variables = getTypeParameters();
    if (variables.length > 0) {
      sb.append('<');
      for (int i = 0; i < variables.length; i++) {
        if (i > 0) {
          sb.append(',');
        }
        sb.append(sun.reflect.generics.GenericSignatures.declarationText(variables[i]));
      }
      sb.append("> ");
    }
    if (resultType != null) {
      sb.append(resultType.getTypeName()).append(' ');
    }
    sb.append(name).append('(');
    Type[] params = getGenericParameterTypes();
    for (int i = 0; i < params.length; i++) {
      if (i > 0) {
        sb.append(',');
      }
      String typeName = params[i].getTypeName();
      if (i == params.length - 1 && isVarArgs()) {
        typeName = typeName.substring(0, typeName.length() - 2) + "...";
      }
      sb.append(typeName);
    }
    sb.append(')');
    Type[] exceptions = getGenericExceptionTypes();
    if (exceptions.length > 0) {
      sb.append(" throws ");
      for (int i = 0; i < exceptions.length; i++) {
        if (i > 0) {
          sb.append(',');
        }
        sb.append(exceptions[i].getTypeName());
      }
    }
    return sb.toString();
  }

  public abstract String toGenericString();

  @Override
  public abstract Class<?> getDeclaringClass();

  @Override
  public abstract String getName();

  @Override
  public abstract int getModifiers();

  public abstract Class<?>[] getParameterTypes();

  public int getParameterCount() {
    return getParameterTypes().length;
  }

  public abstract Class<?>[] getExceptionTypes();

  /** The kernel's annotation bytes of the member and of its parameters (null for none). */
  abstract byte[] annotationBytes();

  abstract byte[] parameterAnnotationBytes();

  /** The run-time annotations of the declaration, made from its annotation bytes once. */
  private transient java.util.Map<Class<? extends java.lang.annotation.Annotation>,
      java.lang.annotation.Annotation> declaredAnnotations;

  private synchronized java.util.Map<Class<? extends java.lang.annotation.Annotation>,
      java.lang.annotation.Annotation> declaredAnnotations() {
    if (declaredAnnotations == null) {
      declaredAnnotations = sun.reflect.annotation.AnnotationParser.parseAnnotations(
          annotationBytes(), getDeclaringClass());
    }
    return declaredAnnotations;
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A getAnnotation(Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return annotationClass.cast(declaredAnnotations().get(annotationClass));
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A[] getAnnotationsByType(
      Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return sun.reflect.annotation.AnnotationSupport.directlyAndIndirectlyPresent(
        declaredAnnotations(), annotationClass);
  }

  @Override
  public java.lang.annotation.Annotation[] getDeclaredAnnotations() {
    return sun.reflect.annotation.AnnotationParser.toArray(declaredAnnotations());
  }

  /**
   * The run-time annotations of each parameter. Where the class file lists fewer parameters
   * than the member has, those it leaves out are the leading ones the compiler added (see
   * handleParameterNumberMismatch) and get none.
   */
  public java.lang.annotation.Annotation[][] getParameterAnnotations() {
    Class<?>[] parameterTypes = getParameterTypes();
    int count = parameterTypes.length;
    byte[] bytes = parameterAnnotationBytes();
    if (bytes == null) {
      return new java.lang.annotation.Annotation[count][0];
    }
    java.lang.annotation.Annotation[][] result =
        sun.reflect.annotation.AnnotationParser.parseParameterAnnotations(bytes,
            getDeclaringClass());
    if (result.length != count && handleParameterNumberMismatch(result.length, parameterTypes)) {
      java.lang.annotation.Annotation[][] shifted = new java.lang.annotation.Annotation[count][];
      System.arraycopy(result, 0, shifted, count - result.length, result.length);
      for (int i = 0; i < count - result.length; i++) {
        shifted[i] = new java.lang.annotation.Annotation[0];
      }
      result = shifted;
    }
    return result;
  }

  /**
   * Whether parameter annotations for only `resultLength` of the parameters are to be shifted
   * to the last ones; AnnotationFormatError where the count cannot be explained.
   */
  abstract boolean handleParameterNumberMismatch(int resultLength, Class<?>[] parameterTypes);

  public boolean isVarArgs() {
    return (getModifiers() & Modifier.VARARGS) != 0;
  }

  private transient Parameter[] parameters;
  private transient boolean hasRealParameterData;

  /**
   * The parameters: from the class file's MethodParameters data where it has them (checked:
   * MalformedParametersException for a wrong count, an empty name or one with '.', ';', '[' or
   * '/', and flags other than final, synthetic and mandated), else named arg0, arg1, ...
   */
  public Parameter[] getParameters() {
    return privateGetParameters().clone();
  }

  private synchronized Parameter[] privateGetParameters() {
    Parameter[] tmp = parameters;
    if (tmp == null) {
      tmp = getParameters0();
      if (tmp == null) {
        hasRealParameterData = false;
        tmp = new Parameter[getParameterCount()];
        for (int i = 0; i < tmp.length; i++) {
          tmp[i] = new Parameter("arg" + i, 0, this, i);
        }
      } else {
        hasRealParameterData = true;
        verifyParameters(tmp);
      }
      parameters = tmp;
    }
    return tmp;
  }

  boolean hasRealParameterData() {
    privateGetParameters();
    return hasRealParameterData;
  }

  private void verifyParameters(Parameter[] params) {
    if (getParameterCount() != params.length) {
      throw new MalformedParametersException(
          "Wrong number of parameters in MethodParameters attribute");
    }
    int allowed = Modifier.FINAL | Modifier.SYNTHETIC | 0x8000;
    for (Parameter p : params) {
      String name = p.getRealName();
      int mods = p.getModifiers();
      if (name != null) {
        if (name.isEmpty() || name.indexOf('.') != -1 || name.indexOf(';') != -1
            || name.indexOf('[') != -1 || name.indexOf('/') != -1) {
          throw new MalformedParametersException("Invalid parameter name \"" + name + "\"");
        }
      }
      if (mods != (mods & allowed)) {
        throw new MalformedParametersException("Invalid parameter modifiers");
      }
    }
  }

  private native Parameter[] getParameters0();

  @Override
  public boolean isSynthetic() {
    return (getModifiers() & Modifier.SYNTHETIC) != 0;
  }

  /** The Java-language name of a type: arrays as the element name followed by "[]"s. */
  static String typeName(Class<?> type) {
    int dimensions = 0;
    while (type.isArray()) {
      dimensions++;
      type = type.getComponentType();
    }
    StringBuilder sb = new StringBuilder(type.getName());
    for (int i = 0; i < dimensions; i++) {
      sb.append("[]");
    }
    return sb.toString();
  }

  String describe(int modifierMask, Class<?> returnType, String name) {
    return describe(modifierMask, false, returnType, name);
  }

  /** The same with "default" after the modifiers when isDefault. */
  String describe(int modifierMask, boolean isDefault, Class<?> returnType, String name) {
    StringBuilder sb = new StringBuilder();
    String mods = Modifier.toString(getModifiers() & modifierMask);
    if (!mods.isEmpty()) {
      sb.append(mods).append(' ');
    }
    if (isDefault) {
      sb.append("default ");
    }
    if (returnType != null) {
      sb.append(typeName(returnType)).append(' ');
    }
    sb.append(name).append('(');
    Class<?>[] params = getParameterTypes();
    for (int i = 0; i < params.length; i++) {
      if (i > 0) {
        sb.append(',');
      }
      sb.append(typeName(params[i]));
    }
    sb.append(')');
    Class<?>[] exceptions = getExceptionTypes();
    if (exceptions.length > 0) {
      sb.append(" throws ");
      for (int i = 0; i < exceptions.length; i++) {
        if (i > 0) {
          sb.append(',');
        }
        sb.append(exceptions[i].getName());
      }
    }
    return sb.toString();
  }
}
