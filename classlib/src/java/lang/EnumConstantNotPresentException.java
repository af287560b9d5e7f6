package java.lang;

/** An enum constant named in an annotation that its enum type does not have. */
@SuppressWarnings("rawtypes")
public class EnumConstantNotPresentException extends RuntimeException {
  private static final long serialVersionUID = -6046998521960521108L;

  private final Class<? extends Enum> enumType;
  private final String constantName;

  public EnumConstantNotPresentException(Class<? extends Enum> enumType, String constantName) {
    super(enumType.getName() + "." + constantName);
    this.enumType = enumType;
    this.constantName = constantName;
  }

  public Class<? extends Enum> enumType() {
    return enumType;
  }

  public String constantName() {
    return constantName;
  }
}
