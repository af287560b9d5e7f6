package java.lang;

import java.io.Serializable;

/** One frame of a stack trace. */
public final class StackTraceElement implements Serializable {
  private String declaringClass;
  private String methodName;
  private String fileName;
  private int lineNumber;
  /**
   * The address of the frame's call site, set by the kernel (0 for an element made otherwise):
   * without line numbers it tells two calls in one method apart.
   */
  private transient long callSite;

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

  /**
   * Whether this element, a frame of an enclosed throwable (a cause or a suppressed one), stands
   * for the same frame as one of the throwable enclosing it, as a printed trace folds shared
   * frames: equal (class, method, file, line), and where the kernel recorded both, at the same
   * call site. Without line numbers two calls in one method are told apart by their call sites;
   * the one exception to that is a pair of throwables that one method made directly (each frame
   * is the innermost of its trace), the enclosed one first: they are taken for the nested
   * construction of one line, "new E(..., new C(...))", whose frames java folds.
   */
  boolean sameFrame(StackTraceElement enclosing, boolean bothInnermost) {
    if (!equals(enclosing)) {
      return false;
    }
    if (callSite == 0 || enclosing.callSite == 0 || callSite == enclosing.callSite) {
      return true;
    }
    // Call sites are code addresses of user space, so plain comparison orders them.
    return bothInnermost && callSite > 1 && callSite < enclosing.callSite;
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
