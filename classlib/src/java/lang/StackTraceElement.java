package java.lang;

import java.io.Serializable;

/** One frame of a stack trace. */
public final class StackTraceElement implements Serializable {
  private String declaringClass;
  private String methodName;
  private String fileName;
  private int lineNumber;

  public StackTraceElement(String declaringClass, String methodName, String fileName,
      int lineNumber) {
    if (declaringClass == null) {
      throw new NullPointerException("Declaring class is null");
    }
    if (methodName == null) {
      throw new NullPointerException("Method name is null");
    }
    this.declaringClass = declaringClass;
    this.methodName = methodName;
    this.fileName = fileName;
    this.lineNumber = lineNumber;
  }

  public String getFileName() {
    return fileName;
  }

  public int getLineNumber() {
    return lineNumber;
  }

  public String getClassName() {
    return declaringClass;
  }

  public String getMethodName() {
    return methodName;
  }

  /** A line number of -2 marks a native method. */
  public boolean isNativeMethod() {
    return lineNumber == -2;
  }

  @Override
  public String toString() {
    String where;
    if (isNativeMethod()) {
      where = "(Native Method)";
    } else if (fileName == null) {
      where = "(Unknown Source)";
    } else if (lineNumber >= 0) {
      where = "(" + fileName + ":" + lineNumber + ")";
    } else {
      where = "(" + fileName + ")";
    }
    return declaringClass + "." + methodName + where;
  }

  @Override
  public boolean equals(Object obj) {
    if (obj == this) {
      return true;
    }
    if (!(obj instanceof StackTraceElement)) {
      return false;
    }
    StackTraceElement e = (StackTraceElement) obj;
    return e.declaringClass.equals(declaringClass) && e.lineNumber == lineNumber
        && e.methodName.equals(methodName)
        && (fileName == null ? e.fileName == null : fileName.equals(e.fileName));
  }

  @Override
  public int hashCode() {
    int h = 31 * declaringClass.hashCode() + methodName.hashCode();
    h = 31 * h + (fileName == null ? 0 : fileName.hashCode());
    return 31 * h + lineNumber;
  }
}
