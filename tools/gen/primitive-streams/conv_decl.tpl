
  $TStream mapTo$T($PTo$TFunction mapper);
